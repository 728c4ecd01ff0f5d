// The page in a real browser: headless Chromium (Debian's chromium, which
// tools/setup installs) renders it to a screenshot that must not be blank,
// and its DOM must hold the top region's name and the inflation factor.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

#include "report/report_fixtures.h"
#include "support/png_image.h"
#include "support/program_run.h"

namespace {

const char* const chromium = "/usr/bin/chromium";

// Bounded in time (a stuck browser must not hang the suite), and with its
// profile and home in the scratch folder.
ProgramResult run_chromium(const ScratchDir& dir, const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"-k", "10", "120", chromium, "--headless", "--disable-gpu",
                                     "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync",
                                     "--disable-dev-shm-usage", "--hide-scrollbars",
                                     "--user-data-dir=" + dir.path + "/profile"};
    // The sandbox cannot start as root.
    if (::geteuid() == 0)
        args.push_back("--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("file://" + dir.path + "/report.html");
    return run_program("/usr/bin/timeout", args, dir.path,
                       {{"HOME", dir.path}, {"XDG_CONFIG_HOME", dir.path + "/config"},
                        {"XDG_CACHE_HOME", dir.path + "/cache"}});
}

} // namespace

TEST(ReportBrowser, RendersTheReportInHeadlessChromium)
{
    ASSERT_TRUE(file_exists(chromium)) << chromium << " is missing; tools/setup installs it";
    ScratchDir dir;
    dir.file(fixture_result_name, fixture_result);
    dir.file(fixture_mendel_name, fixture_mendel());
    dir.file("variants.txt", fixture_variants());
    const ProgramResult report = run_program(
        ORVANE_REPORT_BIN,
        {fixture_result_name, "--mendel", fixture_mendel_name, "--variants", "variants.txt"},
        dir.path);
    ASSERT_EQ(report.status, 0) << report.err;

    // The text as the browser parsed it (its own chatter on stderr is not
    // looked at).
    const ProgramResult dom = run_chromium(dir, {"--dump-dom"});
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find("TOPGENE"), std::string::npos);
    EXPECT_NE(dom.out.find("\xCE\xBB = 8.444"), std::string::npos);
    // A name that is markup stayed text: no <i> element was made of it.
    EXPECT_NE(dom.out.find("&lt;i&gt;x&lt;/i&gt;"), std::string::npos);
    EXPECT_EQ(dom.out.find("<i>x</i>"), std::string::npos);

    const ProgramResult shot =
        run_chromium(dir, {"--screenshot=" + dir.path + "/shot.png", "--window-size=1200,2000"});
    ASSERT_EQ(shot.status, 0) << shot.err;
    RgbaImage img;
    std::string why;
    ASSERT_TRUE(decode_png(read_file(dir.path + "/shot.png"), img, why)) << why;
    EXPECT_EQ(img.width, 1200u);
    EXPECT_EQ(img.height, 2000u);
    // Not blank: a good share of pixels is ink, and the blue of the p_scaled
    // points and lambda shows (only the plots and cards use it).
    size_t ink = 0;
    size_t blue = 0;
    for (size_t k = 0; k + 3 < img.rgba.size(); k += 4) {
        const int r = img.rgba[k], g = img.rgba[k + 1], b = img.rgba[k + 2];
        ink += r < 200 || g < 200 || b < 200 ? 1 : 0;
        blue += b > r + 80 && b > g + 30 ? 1 : 0;
    }
    const size_t pixels = size_t{img.width} * img.height;
    EXPECT_GT(ink, pixels / 50) << ink << " of " << pixels;
    EXPECT_GT(blue, size_t{500}) << blue;
}

TEST(ReportBrowser, RendersTheOmnibusPartOfARunOfManyTests)
{
    ASSERT_TRUE(file_exists(chromium)) << chromium << " is missing; tools/setup installs it";
    ScratchDir dir;
    dir.file("tests.tsv", fixture_tests());
    const ProgramResult report = run_program(ORVANE_REPORT_BIN, {"--tests", "tests.tsv"}, dir.path);
    ASSERT_EQ(report.status, 0) << report.err;
    const ProgramResult dom = run_chromium(dir, {"--dump-dom"});
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find("TOPGENE.M1.0.01"), std::string::npos);
    EXPECT_NE(dom.out.find("\xCE\xBB = 8.444"), std::string::npos);
    EXPECT_NE(dom.out.find("\xCE\xBB = 1.000"), std::string::npos);
    EXPECT_NE(dom.out.find("&lt;i&gt;x&lt;/i&gt;.M1.0.01"), std::string::npos);
    EXPECT_EQ(dom.out.find("<i>x</i>"), std::string::npos);

    const ProgramResult shot =
        run_chromium(dir, {"--screenshot=" + dir.path + "/shot.png", "--window-size=1200,1400"});
    ASSERT_EQ(shot.status, 0) << shot.err;
    RgbaImage img;
    std::string why;
    ASSERT_TRUE(decode_png(read_file(dir.path + "/shot.png"), img, why)) << why;
    // Both plots drew their points: the blue of p_acat and the orange of
    // p_minp (only the plots and the cards use them).
    size_t blue = 0;
    size_t orange = 0;
    for (size_t k = 0; k + 3 < img.rgba.size(); k += 4) {
        const int r = img.rgba[k], g = img.rgba[k + 1], b = img.rgba[k + 2];
        blue += b > r + 80 && b > g + 30 ? 1 : 0;
        orange += r > 180 && g > 70 && g < 140 && b < 90 ? 1 : 0;
    }
    EXPECT_GT(blue, size_t{300}) << blue;
    EXPECT_GT(orange, size_t{300}) << orange;
}
