// Preview rules without widgets: where the bitmap goes, the page the browser
// shows for a picture, and which preview a file gets.

#include "core/preview/engine_formats.h"
#include "core/preview/page_builder.h"
#include "core/preview/page_picture.h"
#include "core/preview/placement.h"
#include "core/preview/preview_kind.h"
#include "core/preview/unhidden_picture.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>

#include <climits>
#include <optional>
#include <tuple>

namespace vexilo {
namespace {

// ---- placement ----

constexpr long long kAreaWidth = 444;
constexpr long long kAreaHeight = 459;

struct PlacementCase {
    long long w0, h0, p, q;
    bool pageWidth;
    long long left, top, width, height;
};

TEST(Placement, KnownSizes)
{
    const PlacementCase cases[] = {
        {300, 200, 50, 50, false, 147, 179, 150, 100},
        {300, 200, 100, 100, true, 2, 81, 444, 296},
        {1000, 500, 100, 100, false, 2, 2, 1000, 500},
        {1000, 500, 100, 100, true, 2, 118, 444, 222},
        {200, 600, 100, 100, true, 145, 2, 153, 459},
        {33, 33, 150, 150, false, 197, 205, 49, 49},
        {32, 32, 100, 100, false, 206, 213, 32, 32},
        // 21 x 42 fitted by 459/42: 229.5 in exact arithmetic; the extended
        // precision product lands just below the half, so 229 (doubles give 230).
        {29, 56, 75, 75, true, 107, 2, 229, 459},
        // Exactly as wide as the area: starts at 2, not at 0.
        {444, 100, 100, 100, true, 2, 179, 444, 100},
        {444, 100, 100, 100, false, 2, 179, 444, 100},
        // Exactly as high as the area.
        {100, 459, 100, 100, false, 172, 2, 100, 459},
    };
    for (const auto& c : cases) {
        const Placement got = placePicture(c.w0, c.h0, c.p, c.q, c.pageWidth, kAreaWidth, kAreaHeight);
        SCOPED_TRACE(::testing::Message() << c.w0 << "x" << c.h0 << " at " << c.p << "," << c.q
                                          << (c.pageWidth ? " page width" : ""));
        EXPECT_TRUE(got.visible);
        EXPECT_EQ(got.left, c.left);
        EXPECT_EQ(got.top, c.top);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
    }
}

TEST(Placement, SizesWithoutAreaAreNotDrawn)
{
    struct Case {
        long long w0, h0, p, q;
    };
    const Case cases[] = {
        {1, 1, 10, 10},     // scales to 0 x 0
        {100, 1, 100, 50},  // height truncates to 0
        {300, 200, 0, 100}, // zero percent
        {300, 200, -50, 100},
        {300, 200, 100, -50},
        {300, 200, -100, -100}, // both negative: a positive product must not sneak through
        {0, 200, 100, 100},
        {200, 0, 100, 100},
    };
    for (const auto& c : cases) {
        for (const bool pageWidth : {false, true}) {
            const Placement got = placePicture(c.w0, c.h0, c.p, c.q, pageWidth, kAreaWidth, kAreaHeight);
            EXPECT_FALSE(got.visible) << c.w0 << "x" << c.h0 << " at " << c.p << "," << c.q << " pageWidth "
                                      << pageWidth;
        }
    }
}

TEST(Placement, PageWidthInAnAreaWithoutRoomIsNotDrawn)
{
    EXPECT_FALSE(placePicture(300, 200, 100, 100, true, 0, kAreaHeight).visible);
    EXPECT_FALSE(placePicture(300, 200, 100, 100, true, kAreaWidth, 0).visible);
}

TEST(Placement, HugeSizesDoNotOverflow)
{
    const Placement off = placePicture(100000, 100000, 900, 900, false, kAreaWidth, kAreaHeight);
    EXPECT_TRUE(off.visible);
    EXPECT_EQ(off.width, 900000);
    EXPECT_EQ(off.height, 900000);
    EXPECT_EQ(off.left, 2);
    EXPECT_EQ(off.top, 2);

    const Placement on = placePicture(100000, 100000, 900, 900, true, kAreaWidth, kAreaHeight);
    EXPECT_TRUE(on.visible);
    EXPECT_EQ(on.width, 444);
    EXPECT_EQ(on.height, 444);
    EXPECT_EQ(on.left, 2);
    EXPECT_EQ(on.top, 7);

    // Beyond 32 bits in the product, still exact.
    const Placement big = placePicture(3'000'000'000LL, 10, 200, 100, false, kAreaWidth, kAreaHeight);
    EXPECT_TRUE(big.visible);
    EXPECT_EQ(big.width, 6'000'000'000LL);
    EXPECT_EQ(big.height, 10);
    EXPECT_EQ(big.top, 224);
}

// ---- page builder ----

QString htmlUnescape(QString text)
{
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
    return text.replace("&amp;", "&");
}

// The src attribute of the only <img> on the page, unescaped.
QString onlyImageSource(const QString& page)
{
    EXPECT_EQ(page.count("<img"), 1) << page.toStdString();
    static const QRegularExpression src(R"re(<img\b[^>]*\bsrc="([^"]*)")re");
    const auto match = src.match(page);
    EXPECT_TRUE(match.hasMatch()) << page.toStdString();
    const QString raw = match.captured(1);
    EXPECT_FALSE(raw.contains('<') || raw.contains('>')) << raw.toStdString();
    return htmlUnescape(raw);
}

TEST(PageBuilder, PageWidthFormIsTheOneLinePage)
{
    EXPECT_EQ(buildPicturePage("file:///tmp/a.jpg", true, 150, 75),
              R"re(<body><img name="a1" src="file:///tmp/a.jpg" width="100%"></body>)re");
}

TEST(PageBuilder, ZoomFormScalesByBothPercentagesOnLoad)
{
    const QString page = buildPicturePage("file:///tmp/a.jpg", false, 150, 75);
    static const QRegularExpression shape(
        R"re(^<body onload="resize\(\)"><p align="center"><img name="a1" src="file:///tmp/a\.jpg"></p>)re"
        R"re(<script>(.*)</script></body>$)re");
    const auto match = shape.match(page);
    ASSERT_TRUE(match.hasMatch()) << page.toStdString();
    const QString script = match.captured(1);
    EXPECT_TRUE(script.contains(QRegularExpression(R"re(function\s+resize\s*\(\s*\))re")));
    EXPECT_TRUE(script.contains(QRegularExpression(R"re(var\s+x\s*=\s*document\.a1\.width\b)re")));
    EXPECT_TRUE(script.contains(QRegularExpression(R"re(var\s+y\s*=\s*document\.a1\.height\b)re")));
    EXPECT_TRUE(script.contains(QRegularExpression(R"re(document\.a1\.width\s*=\s*x\s*\*\s*150\s*/\s*100\b)re")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QRegularExpression(R"re(document\.a1\.height\s*=\s*y\s*\*\s*75\s*/\s*100\b)re")))
        << script.toStdString();
}

TEST(PageBuilder, PercentagesArePlainIntegers)
{
    const std::tuple<int, int, const char*, const char*> cases[] = {
        {-50, 2147483647, "-50", "2147483647"},
        {INT_MIN, 0, "-2147483648", "0"},
        {950, 10, "950", "10"},
    };
    for (const auto& [p, q, pText, qText] : cases) {
        const QString page = buildPicturePage("file:///tmp/a.jpg", false, p, q);
        EXPECT_TRUE(page.contains(QStringLiteral("x*%1/100").arg(QLatin1String(pText)))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("y*%1/100").arg(QLatin1String(qText)))) << page.toStdString();
    }
}

TEST(PageBuilder, EscapesAttributeCharacters)
{
    EXPECT_EQ(escapeHtmlAttribute(R"re(a&b<c>d"e'f)re"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    EXPECT_EQ(escapeHtmlAttribute("图片 %20.jpg"), "图片 %20.jpg");
    EXPECT_EQ(escapeHtmlAttribute("&amp;"), "&amp;amp;");
}

TEST(PageBuilder, AwkwardFileNamesSurviveUrlAndPage)
{
    const char* names[] = {
        "a b.jpg",   "it's.jpg",    R"re(say "hi".jpg)re", "a&b.jpg",  "<b>x</b>.jpg", "#1.jpg",
        "100%.jpg",  "what?.jpg",   "a%20b.jpg",       "%1%2.jpg", "%251.png",     "&amp;.gif",
        "图片 照片.jpg", "a+b=c;d,e.png", "[x]{y}.png",      "back\\slash.jpg",
    };
    for (const char* name : names) {
        const QByteArray path = QByteArray("/tmp/folder with space/") + name;
        SCOPED_TRACE(path.toStdString());
        const QString url = fileUrlText(path);
        EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
        EXPECT_EQ(QUrl(url).toLocalFile(), QString::fromUtf8(path)) << url.toStdString();

        EXPECT_EQ(onlyImageSource(buildPicturePage(url, true, 100, 100)), url);
        const QString zoom = buildPicturePage(url, false, 150, 75);
        EXPECT_EQ(onlyImageSource(zoom), url);
        // The URL must not have been taken for a placeholder, nor eaten one.
        EXPECT_TRUE(zoom.contains("x*150/100")) << zoom.toStdString();
        EXPECT_TRUE(zoom.contains("y*75/100")) << zoom.toStdString();
    }
}

// Names that are not UTF-8 must reach the browser as their own bytes:
// decoding them first would turn each invalid byte into U+FFFD and name
// another file (or none).
TEST(PageBuilder, FileUrlsKeepTheNativeBytes)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/tmp/\xcd\xbc\xc6\xac.png", "file:///tmp/%CD%BC%C6%AC.png"},
        {"/tmp/p\xff.png", "file:///tmp/p%FF.png"},
        {"/tmp/p\xef\xbf\xbd.png", "file:///tmp/p%EF%BF%BD.png"},
        {"/tmp/new\nline.png", "file:///tmp/new%0Aline.png"},
        {"/tmp/a b/#1?.png", "file:///tmp/a%20b/%231%3F.png"},
    };
    for (const auto& [path, url] : cases) {
        EXPECT_EQ(fileUrlText(path).toLatin1(), url) << path.toStdString();
        // Decoding the URL's path gives back exactly the bytes.
        EXPECT_EQ(QByteArray::fromPercentEncoding(fileUrlOf(path).path(QUrl::FullyEncoded).toLatin1()), path);
    }
}

// ---- preview kind ----

TEST(PreviewKind, ByLowerCaseExtensionOfTheLastComponent)
{
    const std::pair<const char*, PreviewKind> cases[] = {
        {"/p/a.bmp", PreviewKind::Bitmap},        {"/p/A.BMP", PreviewKind::Bitmap},
        {"/p/a.Bmp", PreviewKind::Bitmap},        {"/p/a.gif", PreviewKind::PicturePage},
        {"/p/a.GIF", PreviewKind::PicturePage},    {"/p/a.jpg", PreviewKind::PicturePage},
        {"/p/a.JPG", PreviewKind::PicturePage},    {"/p/a.jpeg", PreviewKind::PicturePage},
        {"/p/a.JpEg", PreviewKind::PicturePage},   {"/p/a.png", PreviewKind::PicturePage},
        {"/p/a.PNG", PreviewKind::PicturePage},    {"/p/a.txt", PreviewKind::Engine},
        {"/p/README", PreviewKind::Engine},      {"/p/a.bmp.txt", PreviewKind::Engine},
        {"/p/dir.bmp/file", PreviewKind::Engine}, {"/p/a.jpg.bmp", PreviewKind::Bitmap},
        {"/p/a.jpgx", PreviewKind::Engine},      {"/p/图片.JPG", PreviewKind::PicturePage},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(previewKindFor(QString::fromUtf8(path)), kind) << path;
}

// A picture met in a picture page shows as the engine's page shows it: the
// picture page draws only what the engine would; without the engine, every
// picture of the table that Qt reads, and none is left to an engine.
TEST(PreviewKind, ThePictureInAPageIsDrawnAsTheEngineDrawsItOrWhateverQtReadsWithoutIt)
{
    const std::tuple<const char*, bool, bool> cases[] = {
        {"jpeg", true, true}, {"png", true, true}, {"webp", true, true}, {"ico", true, true},
        {"tiff", false, true}, {"svg", false, true}, {"xpm", false, false}, {"", false, false},
    };
    for (const auto& [qtName, withEngine, withoutEngine] : cases) {
        EXPECT_EQ(pageShowsFormat(qtName, Engine::Present), withEngine) << qtName;
        EXPECT_EQ(pageShowsFormat(qtName, Engine::Absent), withoutEngine) << qtName;
    }
    const QByteArray avif("\0\0\0\x1C" "ftypavif", 12);
    EXPECT_TRUE(looksLikeEngineOnlyPicture(avif, Engine::Present));
    EXPECT_FALSE(looksLikeEngineOnlyPicture(avif, Engine::Absent));
}

TEST(PreviewKind, WithoutTheEngineTheReasonNamesWhatIsShown)
{
    EXPECT_EQ(previewKindFor(QStringLiteral("/p/说明.TXT"), Engine::Absent), PreviewKind::Text);
    EXPECT_EQ(previewKindFor(QStringLiteral("/p/说明.TXT")), PreviewKind::Engine);
    EXPECT_EQ(whyUnshownWithoutEngine(),
              QStringLiteral("Windows 版暂不含浏览器组件，只预览图片（JPEG、GIF、PNG、BMP、WebP、TIFF、ICO 和 SVG）、"
                             "文本文件和 HTML 网页"));
}

TEST(PreviewKind, LowerExtension)
{
    EXPECT_EQ(lowerExtension("/a.b/c"), "");
    EXPECT_EQ(lowerExtension("/x/Photo.JPEG"), ".jpeg");
    EXPECT_EQ(lowerExtension("/x/a.tar.GZ"), ".gz");
    EXPECT_EQ(lowerExtension("/x/noext"), "");
}

// ---- how the picture page lays itself out ----

struct PageLayoutCase {
    QSize view, natural;
    PageZoom zoom;
    QRect picture;
    bool horizontalBar, verticalBar;
    QSize page; // what can be scrolled over
};

std::string describe(const PageLayoutCase& c)
{
    return std::to_string(c.view.width()) + "x" + std::to_string(c.view.height()) + " view, "
        + std::to_string(c.natural.width()) + "x" + std::to_string(c.natural.height())
        + (c.zoom.pageWidth ? " at page width" : " at " + std::to_string(c.zoom.horizontalPercent) + "/"
                                                     + std::to_string(c.zoom.verticalPercent));
}

void expectLayout(const PageLayoutCase& c, const PicturePageLayout& laid)
{
    EXPECT_EQ(laid.picture, c.picture) << describe(c);
    EXPECT_EQ(laid.horizontalBar, c.horizontalBar) << describe(c);
    EXPECT_EQ(laid.verticalBar, c.verticalBar) << describe(c);
    EXPECT_EQ(laid.page, c.page) << describe(c);
    EXPECT_EQ(laid.viewport, c.view - QSize(c.verticalBar ? 15 : 0, c.horizontalBar ? 15 : 0)) << describe(c);
}

// Each row as the browser engine drew it: the picture's pixels and the
// scroll bars found in a screenshot of the page at that view size (the page
// size from the length of the bars' thumbs).
TEST(PicturePageLayout, WhereTheEngineDrawsIt)
{
    const PageZoom at100{false, 100, 100};
    const PageZoom pageWidth{true, 100, 100};
    const QSize view(444, 459);
    const PageLayoutCase cases[] = {
        {view, {200, 150}, at100, QRect(122, 8, 200, 150), false, false, view},
        {view, {200, 150}, {false, 50, 50}, QRect(172, 8, 100, 75), false, false, view},
        {view, {200, 150}, {false, 200, 100}, QRect(22, 8, 400, 150), false, false, view},
        {view, {201, 151}, {false, 33, 77}, QRect(189, 8, 66, 116), false, false, view}, // 66.33 x 116.27, truncated
        {view, {300, 200}, {false, 10, 10}, QRect(207, 8, 30, 20), false, false, view},
        {view, {1, 1}, {false, 900, 900}, QRect(218, 8, 9, 9), false, false, view},
        {view, {65, 50}, at100, QRect(190, 8, 65, 50), false, false, view}, // centred at 189.5: drawn at 190
        {view, {67, 50}, at100, QRect(189, 8, 67, 50), false, false, view}, // at 188.5: drawn at 189
        {view, {429, 100}, at100, QRect(8, 8, 429, 100), false, false, view}, // wider than the body: from its left
        {view, {436, 100}, at100, QRect(8, 8, 436, 100), false, false, view},
        {view, {100, 430}, at100, QRect(172, 8, 100, 430), false, false, view},
        {view, {200, 150}, pageWidth, QRect(8, 8, 428, 321), false, false, view},
        {view, {300, 200}, pageWidth, QRect(8, 8, 428, 285), false, false, view}, // 285.33
        {{443, 458}, {300, 200}, pageWidth, QRect(8, 8, 427, 285), false, false, {443, 458}}, // 284.67
        {view, {300, 199}, pageWidth, QRect(8, 8, 428, 284), false, false, view}, // 283.89
        {view, {200, 150}, {true, 50, 300}, QRect(8, 8, 428, 321), false, false, view}, // percentages unused
        // The page scrolls; its bars take their room from the view.
        {view, {437, 100}, at100, QRect(8, 8, 437, 100), true, false, {445, 444}},
        {view, {200, 436}, at100, QRect(115, 8, 200, 436), false, true, {429, 460}},
        {view, {900, 700}, at100, QRect(8, 8, 900, 700), true, true, {908, 724}},
        // At the exact edges: a page as tall (or wide) as its view has no bar.
        {view, {100, 435}, at100, QRect(172, 8, 100, 435), false, false, view}, // 459 tall
        {view, {437, 420}, at100, QRect(8, 8, 437, 420), true, false, {445, 444}}, // as tall as above the bar
        {view, {437, 421}, at100, QRect(8, 8, 437, 421), true, true, {445, 445}},
        {view, {421, 436}, at100, QRect(8, 8, 421, 436), false, true, {429, 460}}, // as wide as beside the bar
        {view, {422, 436}, at100, QRect(8, 8, 422, 436), true, true, {430, 460}},
        {view, {300, 437}, pageWidth, QRect(8, 8, 413, 602), false, true, {429, 618}}, // 601.57
        // Too tall by a little at page width: the bar would make it fit, so
        // the engine shows none and cuts the picture off.
        {view, {428, 452}, pageWidth, QRect(8, 8, 428, 452), false, false, view},
        // At the edge: 413 wide, as a bar would leave it, it is 443 tall, the
        // page exactly as tall as the view: no bar, and the picture cut off.
        // A pixel taller and the bar stays.
        {view, {413, 443}, pageWidth, QRect(8, 8, 428, 459), false, false, view},
        {view, {413, 444}, pageWidth, QRect(8, 8, 413, 444), false, true, {429, 460}},
        // Nothing drawn: no area.
        {view, {7, 5}, {false, 10, 10}, QRect(), false, false, view},
        {view, {0, 5}, at100, QRect(), false, false, view},
        {{16, 459}, {5, 5}, pageWidth, QRect(), false, false, {16, 459}},
    };
    for (const PageLayoutCase& c : cases)
        expectLayout(c, layPicturePage(c.view, c.natural, c.zoom));
}

// The broken-picture mark's box: the picture's place when it does not decode.
TEST(PicturePageLayout, BrokenPictureAsTheEngineDrawsIt)
{
    const QSize view(444, 459);
    const PageLayoutCase cases[] = {
        {view, {}, {false, 100, 100}, QRect(206, 8, 32, 32), false, false, view},
        {view, {}, {false, 50, 50}, QRect(206, 8, 32, 32), false, false, view}, // never below its least size
        {view, {}, {false, 250, 250}, QRect(182, 8, 80, 80), false, false, view},
        {view, {}, {true, 100, 100}, QRect(8, 8, 428, 443), false, false, view}, // fills the body
        // A view exactly as large as the page (8 + 32 wide, 8 + 32 + 16 tall): no bar.
        {{40, 56}, {}, {false, 100, 100}, QRect(8, 8, 32, 32), false, false, {40, 56}},
        // A pixel less: the vertical bar, and beside it the horizontal one.
        {{40, 55}, {}, {false, 100, 100}, QRect(8, 8, 32, 32), true, true, {40, 56}},
    };
    for (const PageLayoutCase& c : cases)
        expectLayout(c, layBrokenPicturePage(c.view, c.zoom));
}

} // namespace
} // namespace vexilo

namespace vexilo {
namespace {

QByteArray asQBytes(const test::ByteVector& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A hidden picture reads as it was, whatever its length; the file stays as
// it is.
TEST(ReadUnhidden, SwapsTheHeaderBackInMemoryOnly)
{
    const test::ScratchFolder folder;
    const std::vector<std::pair<const char*, test::ByteVector>> pictures{
        {"photo.jpg", test::jpegBytes()}, {"odd.gif", test::gifBytes()}, {"large.png", [] {
             test::ByteVector bytes = test::pngBytes();
             bytes.resize(3 * 1024 * 1024 + 7, 0x5A); // more than any one read
             return bytes;
         }()}};
    for (const auto& [name, plain] : pictures) {
        const auto path = folder / name;
        test::writeBytes(path, test::swappedHeader(plain));
        const FileResult<QByteArray> shown = readUnhidden(path, 1ull << 30);
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(*shown, asQBytes(plain)) << name;
        EXPECT_EQ(test::readBytes(path), test::swappedHeader(plain)) << name;
        // A plain picture reads as it is.
        test::writeBytes(path, plain);
        const FileResult<QByteArray> asItIs = readUnhidden(path, 1ull << 30);
        ASSERT_TRUE(asItIs) << name;
        EXPECT_EQ(*asItIs, asQBytes(plain)) << name;
    }
}

TEST(ReadUnhidden, RefusesWhatItCannotShow)
{
    const test::ScratchFolder folder;
    test::writeBytes(folder / "notes.png", test::textBytes());
    const FileResult<QByteArray> text = readUnhidden(folder / "notes.png", 1ull << 30);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().code, make_error_code(FileRefusal::UnknownFormat));

    test::writeBytes(folder / "big.png", test::swappedHeader(test::pngBytes()));
    const FileResult<QByteArray> big = readUnhidden(folder / "big.png", 10);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().code, std::error_code(EFBIG, std::generic_category()));

    test::makeFifo(folder / "pipe.png");
    EXPECT_FALSE(readUnhidden(folder / "pipe.png", 1ull << 30));
    EXPECT_FALSE(readUnhidden(folder / "missing.png", 1ull << 30));
}

} // namespace
} // namespace vexilo
