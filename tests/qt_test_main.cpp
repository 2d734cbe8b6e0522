// The entry of every test program that needs Qt: off-screen unless a platform is chosen, an
// application object before any test makes a widget (the program's own, with its top-level
// error handler, for the tests that build the window), then every test.
#ifdef VELOSTRA_TEST_PROGRAM_APPLICATION
#include "application.h"
using TTestApplication = velostra::TApplication;
#else
#include <QApplication>
using TTestApplication = QApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TTestApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
