// The JUnit XML report of a scenario run, one testcase per scenario, as CI systems display it.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace velostra {

struct TScenarioResult {
    std::string Name; // the scenario's name
    std::string File; // the scenario file as given
    bool Passed = false;
    std::string Failure; // the failure message when not passed
    double WallSeconds = 0;
    long long Steps = 0; // steps executed
};

// The whole report as UTF-8 XML: <testsuites> holding one <testsuite> named `suiteName`.
QByteArray JUnitReportXml(const std::string& suiteName,
                          const std::vector<TScenarioResult>& results);

} // namespace velostra
