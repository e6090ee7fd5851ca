// Printing onto the PDF printer behind a private cupsd (which keeps the
// machine's printers out): the framework set up on the virtual clock, a
// private folder the PDF printer writes into (TAVRO_PDF_FOLDER), and the
// message queue drained afterwards. Skips when cupsd cannot start.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/display.h"
#include "support/cups_server.h"
#include "support/folder_files.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

class PdfPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        UseVirtualClock(true);
        char tmpl[] = "/tmp/pdfprint-XXXXXX";
        folder = mkdtemp(tmpl);
        setenv("TAVRO_PDF_FOLDER", folder.c_str(), 1);
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
    }
    void TearDown() override
    {
        unsetenv("TAVRO_PDF_FOLDER");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            DispatchMessageA(&m);
        UseVirtualClock(false);
    }
    // The documents printed so far.
    std::vector<std::string> Files() const { return testsupport::FilesIn(folder); }
    // The one document printed, or empty.
    std::string OnlyFile() const
    {
        const auto files = Files();
        return files.size() == 1 ? files[0] : std::string();
    }

    CGWinApp app;
    std::string folder;
    testsupport::CupsServer cups;
};
