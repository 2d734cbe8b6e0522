// JUnit XML through QXmlStreamWriter: counts on the suites, one testcase per scenario with a
// failure element carrying the message.
#include "junit_report.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <algorithm>

namespace velostra {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Seconds(double seconds) { return QString::number(seconds, 'f', 3); }

} // namespace

QByteArray JUnitReportXml(const std::string& suiteName, const std::vector<TScenarioResult>& results)
{
    const auto failures =
        std::count_if(results.begin(), results.end(),
                      [](const TScenarioResult& result) { return !result.Passed; });
    double total = 0;
    for (const TScenarioResult& result : results) {
        total += result.WallSeconds;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(results.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("time"), Seconds(total));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), Text(suiteName));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(results.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), Seconds(total));
    for (const TScenarioResult& result : results) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"), Text(result.Name));
        xml.writeAttribute(QStringLiteral("classname"), Text(result.File));
        xml.writeAttribute(QStringLiteral("time"), Seconds(result.WallSeconds));
        if (!result.Passed) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), Text(result.Failure));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("expectation"));
            xml.writeCharacters(Text(result.Failure));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace velostra
