// Glyph strips: the four images land in the icon modes a flat tool button paints.
#include "glyph.h"

#include "run_directory.h"

#include <QFile>
#include <QPixmap>

TEST(GlyphIcon, SplitsTheStripIntoButtonStates)
{
    TRunDirectory run;
    run.WriteGlyph("strip.bmp", Qt::red, Qt::gray, Qt::blue, Qt::green, 12);
    const QImage strip = velostra::LoadBitmapFile(QStringLiteral("strip.bmp"));
    ASSERT_EQ(velostra::GlyphImage(strip, 2).size(), QSize(12, 12));

    const QIcon icon = velostra::GlyphIcon(strip);
    struct Case {
        const char* name;
        QIcon::Mode mode;
        QIcon::State state;
        QColor color;
    };
    const Case cases[] = {{"normal", QIcon::Normal, QIcon::Off, Qt::red},
                          {"disabled", QIcon::Disabled, QIcon::Off, Qt::gray},
                          {"pressed", QIcon::Active, QIcon::Off, Qt::blue},
                          {"held down", QIcon::Normal, QIcon::On, Qt::green},
                          {"held down, pointer on it", QIcon::Active, QIcon::On, Qt::green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = icon.pixmap(QSize(12, 12), c.mode, c.state).toImage();
        EXPECT_EQ(image.pixelColor(6, 6), c.color);
    }
}

TEST(LoadBitmapFile, MissingFileNamesIt)
{
    TRunDirectory run;
    EXPECT_THROW(
        {
            try {
                velostra::LoadBitmapFile(QStringLiteral("icons/move.bmp"));
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Cannot load bitmap 'icons/move.bmp'");
                throw;
            }
        },
        std::runtime_error);
}

// A bitmap that ends before its pixel data is refused like an unreadable one, instead of
// showing whatever memory held for the missing rows.
TEST(LoadBitmapFile, TruncatedBitmapIsUnreadable)
{
    TRunDirectory run;
    run.WriteGlyph("full.bmp", Qt::red, Qt::gray, Qt::blue, Qt::green, 12);
    QFile fullFile(QStringLiteral("full.bmp"));
    ASSERT_TRUE(fullFile.open(QIODevice::ReadOnly));
    const QByteArray full = fullFile.readAll();

    // A 2 x 2 24-bit top-down bitmap (negative height): rows of 6 pixel bytes padded to 8.
    QByteArray topDown("BM", 2);
    const auto put = [&topDown](quint32 value, int size) {
        for (int i = 0; i < size; ++i) {
            topDown.append(static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xFF : 0));
        }
    };
    put(54 + 16, 4), put(0, 4), put(54, 4);                            // file header
    put(40, 4), put(2, 4), put(static_cast<quint32>(-2), 4);           // info header: 2 x -2
    put(1, 2), put(24, 2), put(0, 4), put(16, 4), put(0, 16);          // planes, depth, BI_RGB
    topDown.append(QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8)); // two red pixels
    topDown.append(QByteArray("\xFF\x00\x00\xFF\x00\x00\x00\x00", 8)); // two blue pixels

    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    };
    const Case cases[] = {
        {"complete strip", full, true},
        {"first 100 bytes", full.left(100), false},
        {"headers only", full.left(54), false},
        {"last byte missing", full.left(full.size() - 1), false},
        {"complete top-down", topDown, true},
        {"top-down, last row cut", topDown.left(topDown.size() - 3), false},
        {"top-down, padding of the last row missing", topDown.left(topDown.size() - 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(QStringLiteral("glyph.bmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        if (c.loads) {
            EXPECT_FALSE(velostra::LoadBitmapFile(QStringLiteral("glyph.bmp")).isNull());
        } else {
            EXPECT_THROW(velostra::LoadBitmapFile(QStringLiteral("glyph.bmp")), std::runtime_error);
        }
    }
    // The top-down rows land in order: red on top, blue below.
    QFile file(QStringLiteral("top_down.bmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(topDown);
    file.close();
    const QImage image = velostra::LoadBitmapFile(QStringLiteral("top_down.bmp"));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::blue));
}
