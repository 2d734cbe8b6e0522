// Glyph strips: the four images land in the icon modes a flat tool button paints.
#include "glyph.h"

#include "run_directory.h"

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
