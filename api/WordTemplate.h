/*
 * Plain text fields describing one template, each a null QString until filled.
 */
#pragma once

#include <QString>

namespace velk {

struct WordTemplate {
    QString id;
    QString name;
    QString description;
    QString language;
    QString direction;
};

}  // namespace velk
