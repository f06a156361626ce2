#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>

#include <map>
#include <vector>

#include "report/VerifiedZipReader.h"

namespace velk::test {

struct XmlElement {
    QString namespaceUri;
    QString name;
    std::map<QString, QString> attributes;  // by qualified name

    QString Attribute(const QString& qualifiedName) const {
        const auto found = attributes.find(qualifiedName);
        return found == attributes.end() ? QString() : found->second;
    }
};

// Every element of a part, or a test failure when it is not well-formed with declared prefixes.
inline std::vector<XmlElement> ParseXmlPart(const QByteArray& bytes, const QString& part) {
    std::vector<XmlElement> elements;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        XmlElement element{xml.namespaceUri().toString(), xml.name().toString(), {}};
        for (const auto& attribute : xml.attributes())
            element.attributes[attribute.qualifiedName().toString()] = attribute.value().toString();
        elements.push_back(std::move(element));
    }
    EXPECT_FALSE(xml.hasError()) << part.toStdString() << ": " << xml.errorString().toStdString();
    return elements;
}

// What a structural check learnt about an edited package, for the test's own expectations.
struct PackageFacts {
    std::map<QString, QByteArray> entries;    // file entries by name
    std::vector<QString> order;               // entry names in package order
    std::map<QString, QString> imageTargets;  // relationship id -> target of image relationships
    std::vector<QString> embeds;              // r:embed values in document order
    std::vector<QString> docPrIds;            // wp:docPr ids in document order
    std::vector<XmlElement> documentElements;
};

// Checks the output of an edit against its input: a readable zip without folders, unique names
// (without case), every changed part well-formed with its namespaces, every entry with a content
// type, every internal relationship target present, unique relationship and drawing ids, every
// embed resolved, and every entry the edit must not touch carried over unchanged.
inline PackageFacts CheckEditedPackage(const QByteArray& input, const QByteArray& output) {
    PackageFacts facts;
    const ZipPackage in = ReadVerifiedZip(input);
    const ZipPackage out = ReadVerifiedZip(output);
    EXPECT_EQ(out.status, ZipReadStatus::Ok);
    QSet<QString> folded;
    for (const auto& entry : out.entries) {
        EXPECT_TRUE(entry.isFile) << "folder entry " << entry.name.toStdString();
        EXPECT_FALSE(folded.contains(entry.name.toCaseFolded())) << entry.name.toStdString();
        folded.insert(entry.name.toCaseFolded());
        facts.entries[entry.name] = entry.data;
        facts.order.push_back(entry.name);
    }
    for (const auto& entry : in.entries) {
        if (!entry.isFile) continue;
        const auto found = facts.entries.find(entry.name);
        EXPECT_NE(found, facts.entries.end()) << "lost " << entry.name.toStdString();
        if (found == facts.entries.end() || found->second == entry.data) continue;
        const bool editable = entry.name == "word/document.xml" ||
                              entry.name == "[Content_Types].xml" ||
                              entry.name == "word/_rels/document.xml.rels";
        EXPECT_TRUE(editable) << "changed " << entry.name.toStdString();
    }

    std::map<QString, QString> defaults;
    QSet<QString> overrides;
    for (const auto& element :
         ParseXmlPart(facts.entries["[Content_Types].xml"], "[Content_Types].xml")) {
        if (element.name == "Default")
            defaults[element.Attribute("Extension").toCaseFolded()] =
                element.Attribute("ContentType");
        if (element.name == "Override")
            overrides.insert(element.Attribute("PartName").toCaseFolded());
    }
    for (const auto& [name, data] : facts.entries) {
        if (name == "[Content_Types].xml") continue;
        const QString extension = name.section(u'.', -1).toCaseFolded();
        EXPECT_TRUE(overrides.contains(("/" + name).toCaseFolded()) || defaults.count(extension))
            << "no content type for " << name.toStdString();
        if (extension == "png" && !overrides.contains(("/" + name).toCaseFolded())) {
            EXPECT_EQ(defaults[extension], "image/png");
        }
    }

    QSet<QString> relationshipIds;
    for (const auto& element : ParseXmlPart(facts.entries["word/_rels/document.xml.rels"],
                                            "word/_rels/document.xml.rels")) {
        if (element.name != "Relationship") continue;
        const QString id = element.Attribute("Id");
        EXPECT_FALSE(relationshipIds.contains(id)) << "duplicate " << id.toStdString();
        relationshipIds.insert(id);
        if (element.Attribute("TargetMode") == "External") continue;
        const QString target = element.Attribute("Target");
        const QString part = target.startsWith(u'/') ? target.mid(1) : "word/" + target;
        EXPECT_TRUE(folded.contains(part.toCaseFolded())) << "missing " << part.toStdString();
        if (element.Attribute("Type").endsWith("/image")) facts.imageTargets[id] = part;
    }

    facts.documentElements = ParseXmlPart(facts.entries["word/document.xml"], "word/document.xml");
    QSet<QString> drawingIds;
    for (const auto& element : facts.documentElements) {
        if (element.name == "docPr") {
            const QString id = element.Attribute("id");
            EXPECT_FALSE(drawingIds.contains(id)) << "duplicate docPr id " << id.toStdString();
            drawingIds.insert(id);
            facts.docPrIds.push_back(id);
        }
        if (element.attributes.count("r:embed")) {
            const QString embed = element.Attribute("r:embed");
            EXPECT_TRUE(facts.imageTargets.count(embed)) << "unresolved " << embed.toStdString();
            facts.embeds.push_back(embed);
        }
    }
    return facts;
}

}  // namespace velk::test
