// The game's data files as the asset generator writes them.
//
// Usage: the generator (tools/assets/) writes every file listed here into the
// data directory; the asset tests and the art preview read the same tables, so
// a file added here is generated, checked and previewed without further lists.
// Paths are relative to the directory that holds "data/". Everything here is
// constant data: safe to use from any thread.
#pragma once

namespace vantle_assets {

// One generated picture and the pixel size the game's layout expects of it.
struct ImageFile {
    const char *path; // relative to the build root, e.g. "data/graphics/bg.png"
    int width;        // exact width in pixels
    int height;       // exact height in pixels
};

// One generated sound and the exact length of its decoded samples.
struct SoundFile {
    const char *path; // relative to the build root
    int frames;       // sample frames at kSoundRate (mono)
};

// One generated bitmap font sheet.
struct FontFile {
    const char *path; // relative to the build root
    int line_height;  // height of every glyph box, in pixels
};

// Marker that lets the framework find the data directory.
inline constexpr const char *kMarkerPath = "data/r7f.dat";

// Sample rate of every sound.
inline constexpr int kSoundRate = 44100;

// Fixed places on the game's 640x480 screen that the art is drawn to fit.
inline constexpr int kBoardX = 296;                        // board bitmap left
inline constexpr int kBoardY = 170;                        // board bitmap top
inline constexpr int kBoardCells = 5;                      // cells per row and per column
inline constexpr int kCellPitch = 56;                      // distance between cell origins
inline constexpr int kGridSize = kBoardCells * kCellPitch; // 280
inline constexpr int kMarkSize = 54;                       // cell-mark bitmaps are square
inline constexpr int kLetterX0 = 327;                      // centre x of board column 0's letter shadow
inline constexpr int kLetterY0 = 166;                      // text top of board row 0's letter shadow
inline constexpr int kMarkDx = -30;                        // mark left relative to the letter centre
inline constexpr int kMarkDy = 5;                          // mark top relative to the letter top
inline constexpr int kBoardShadow = 6;                     // drop shadow right of and below the grid

inline constexpr ImageFile kImages[] = {
    {"data/graphics/logoimage.png", 448, 124},
    {"data/graphics/gameboard.png", kGridSize + kBoardShadow, kGridSize + kBoardShadow},
    {"data/graphics/right.pcx", kMarkSize, kMarkSize},
    {"data/graphics/right2.pcx", kMarkSize, kMarkSize},
    {"data/graphics/bg.png", 640, 480},
    {"data/graphics/loading.png", 320, 176},
    {"data/graphics/loadbar.png", 1, 12},
    {"data/graphics/loadbaredge.png", 1, 12},
    {"data/graphics/loadbarshadow.png", 1, 12},
};

// Index of each picture in kImages.
enum ImageIndex {
    kImageLogo,
    kImageBoard,
    kImageRight,
    kImagePresent,
    kImageBackground,
    kImageLoading,
    kImageLoadBar,
    kImageLoadBarEdge,
    kImageLoadBarShadow,
    kImageCount
};

inline constexpr SoundFile kSounds[] = {
    {"data/sounds/hover.ogg", 2646},           // 60 ms
    {"data/sounds/click.ogg", 4851},           // 110 ms
    {"data/sounds/firstletter.ogg", 19845},    // 450 ms
    {"data/sounds/correct.ogg", 52920},        // 1.2 s
    {"data/sounds/incorrect.ogg", 37044},      // 840 ms
    {"data/sounds/correctletter.ogg", 13230},  // 300 ms
    {"data/sounds/incorrectletter.ogg", 9261}, // 210 ms
    {"data/sounds/yellowletter.ogg", 13230},   // 300 ms
    {"data/sounds/hint.ogg", 30870},           // 700 ms
    {"data/sounds/logo.ogg", 66150},           // 1.5 s
    {"data/sounds/type.ogg", 2646},            // 60 ms
    {"data/sounds/clock.ogg", 15435},          // 350 ms
};

// Index of each sound in kSounds.
enum SoundIndex {
    kSoundHover,
    kSoundClick,
    kSoundFirstLetter,
    kSoundCorrect,
    kSoundIncorrect,
    kSoundCorrectLetter,
    kSoundIncorrectLetter,
    kSoundYellowLetter,
    kSoundHint,
    kSoundLogo,
    kSoundType,
    kSoundClock,
    kSoundCount
};

inline constexpr FontFile kFonts[] = {
    {"data/fonts/font_sprint10.pcx", 16},
    {"data/fonts/font_sprint20.pcx", 26},
    {"data/fonts/font_sprint36.pcx", 44},
    {"data/fonts/font_arial36.pcx", kCellPitch},
};

// Index of each font in kFonts.
enum FontIndex { kFontSprint10, kFontSprint20, kFontSprint36, kFontArial36, kFontCount };

// First and last character of every font sheet.
inline constexpr int kFirstChar = 32;
inline constexpr int kLastChar = 126;

// Where the window icon goes, relative to the build root.
inline constexpr const char *kIconPath = "icon/allegro_icon.png";
inline constexpr int kIconSize = 64;
// Icons for desktop menus and software centres, written beside the window
// icon as "<N>x<N>.png" for each size here (data/assets.cmake reads this
// list). They are drawn once at the largest size and shrunk, so every size
// shows the same tile.
inline constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};

} // namespace vantle_assets
