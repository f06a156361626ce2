#pragma once

#include "viewer/chrome/ChromeViewMode.h"
#include "viewer/state/ViewMode.h"

#include <QObject>
#include <QString>

namespace velk {

class MprState;
class ViewingState;
class ViewportsController;
struct OpenStudy;

// Switches the workspace between no study, MPR and the 2D review: the tool and layout the
// mode starts with, the chrome it shows, then the mode itself, which the views, overlays and
// panels follow.
class ViewModeController : public QObject {
    Q_OBJECT
public:
    ViewModeController(ViewingState& viewing, const MprState& mpr, const OpenStudy& study,
                       ViewportsController& viewports, const ChromeWidgets& chrome,
                       QObject* parent = nullptr);

    // note says why the mode was chosen; empty for the mode's standard text.
    void setViewMode(ViewMode mode, const QString& note);

private:
    ViewingState& viewing_;
    const MprState& mpr_;
    const OpenStudy& study_;
    ViewportsController& viewports_;
    ChromeWidgets chrome_;
};

}  // namespace velk
