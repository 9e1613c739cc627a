// The terminal screen's parts that need no terminal: the key parser and the cell picture.
#include "emulated_pc.h"
#include "terminal_keys.h"
#include "terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> dos_bytes_of(const std::string& typed)
{
    terminal_keys::Parser parser;
    const std::vector<std::uint8_t> bytes(typed.begin(), typed.end());
    std::vector<std::uint8_t> out = parser.feed(bytes).dos_bytes;
    const auto rest = parser.timed_out().dos_bytes;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// What DOS's console input (INT 21h AH=07h) returns for each key: the character, or 0 and
// then the key's scan code as the IBM PC/AT BIOS numbers it. Written from the BIOS's key
// list, not from our key table, so a wrong entry there shows here.
TEST(TerminalKeys, EveryNamedKeyGivesTheBytesDosGives)
{
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"Enter", {0x0D}},     {"Escape", {0x1B}},    {"Backspace", {0x08}}, {"Tab", {0x09}},
        {"Up", {0, 72}},       {"Down", {0, 80}},     {"Left", {0, 75}},     {"Right", {0, 77}},
        {"Home", {0, 71}},     {"End", {0, 79}},      {"Insert", {0, 82}},   {"Delete", {0, 83}},
        {"PageUp", {0, 73}},   {"PageDown", {0, 81}}, {"F1", {0, 59}},       {"F2", {0, 60}},
        {"F3", {0, 61}},       {"F4", {0, 62}},       {"F5", {0, 63}},       {"F6", {0, 64}},
        {"F7", {0, 65}},       {"F8", {0, 66}},       {"F9", {0, 67}},       {"F10", {0, 68}},
        {"F11", {0, 133}},     {"F12", {0, 134}},     {"Shift+Tab", {0, 15}},
    };
    // Every sequence of the key table, by the key it stands for: xterm's in its default and
    // its application mode, and with a modifier (which DOS cannot be told through this
    // service, so it is dropped); the VT220's numbered keys, which the Linux console, tmux and
    // screen send too; rxvt's Home, End and F1 to F4; the Linux console's F1 to F5.
    const std::pair<const char*, std::vector<const char*>> typed[] = {
        {"Enter", {"\r"}},
        {"Escape", {"\x1b"}},
        {"Backspace", {"\x7f", "\b"}},
        {"Tab", {"\t"}},
        {"Up", {"\x1b[A", "\x1bOA", "\x1b[1;5A"}},
        {"Down", {"\x1b[B", "\x1bOB", "\x1b[1;2B"}},
        {"Left", {"\x1b[D", "\x1bOD", "\x1b[1;5D"}},
        {"Right", {"\x1b[C", "\x1bOC", "\x1b[1;3C"}},
        {"Home", {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~", "\x1b[1;5H"}},
        {"End", {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~", "\x1b[1;5F"}},
        {"Insert", {"\x1b[2~"}},
        {"Delete", {"\x1b[3~", "\x1b[3;5~"}},
        {"PageUp", {"\x1b[5~"}},
        {"PageDown", {"\x1b[6~"}},
        {"F1", {"\x1bOP", "\x1b[11~", "\x1b[[A", "\x1b[1;2P"}},
        {"F2", {"\x1bOQ", "\x1b[12~", "\x1b[[B", "\x1b[1;2Q"}},
        {"F3", {"\x1bOR", "\x1b[13~", "\x1b[[C", "\x1b[1;2R"}},
        {"F4", {"\x1bOS", "\x1b[14~", "\x1b[[D", "\x1b[1;2S"}},
        {"F5", {"\x1b[15~", "\x1b[[E", "\x1b[15;2~"}},
        {"F6", {"\x1b[17~"}},
        {"F7", {"\x1b[18~"}},
        {"F8", {"\x1b[19~"}},
        {"F9", {"\x1b[20~"}},
        {"F10", {"\x1b[21~"}},
        {"F11", {"\x1b[23~"}},
        {"F12", {"\x1b[24~"}},
        {"Shift+Tab", {"\x1b[Z"}},
    };
    static_assert(std::size(cases) == std::size(typed));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_STREQ(cases[i].first, typed[i].first);
        for (const char* sequence : typed[i].second)
            EXPECT_EQ(dos_bytes_of(sequence), cases[i].second)
                << cases[i].first << " typed as " << (sequence[0] == '\x1b' ? "ESC " + std::string(sequence + 1)
                                                                             : testing::PrintToString(sequence));
    }
}

TEST(TerminalKeys, SequencesBecomeScanCodes)
{
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"\x1b[A", {0, 0x48}},   {"\x1b[B", {0, 0x50}},   {"\x1b[C", {0, 0x4D}},   {"\x1b[D", {0, 0x4B}},
        {"\x1bOA", {0, 0x48}},   {"\x1b[1;5D", {0, 0x4B}}, {"\x1b[H", {0, 0x47}},  {"\x1b[F", {0, 0x4F}},
        {"\x1b[1~", {0, 0x47}},  {"\x1b[4~", {0, 0x4F}},  {"\x1b[2~", {0, 0x52}},  {"\x1b[3~", {0, 0x53}},
        {"\x1b[5~", {0, 0x49}},  {"\x1b[6~", {0, 0x51}},  {"\x1bOP", {0, 0x3B}},   {"\x1bOS", {0, 0x3E}},
        {"\x1b[15~", {0, 0x3F}}, {"\x1b[21~", {0, 0x44}}, {"\x1b[23~", {0, 0x85}}, {"\x1b[24~", {0, 0x86}},
        {"\x1b[[A", {0, 0x3B}},  {"\x1b[Z", {0, 0x0F}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(dos_bytes_of(typed), expected) << std::string(typed + 1);
}

TEST(TerminalKeys, CharactersAndControlKeys)
{
    EXPECT_EQ(dos_bytes_of("aZ7 "), (std::vector<std::uint8_t>{'a', 'Z', '7', ' '}));
    EXPECT_EQ(dos_bytes_of("\r"), (std::vector<std::uint8_t>{13}));
    EXPECT_EQ(dos_bytes_of("\x7f"), (std::vector<std::uint8_t>{8}));
    EXPECT_EQ(dos_bytes_of("\t\x01\x1a"), (std::vector<std::uint8_t>{9, 1, 26}));
}

TEST(TerminalKeys, ALoneEscapeWaitsForTheTimeout)
{
    terminal_keys::Parser parser;
    const std::uint8_t escape[] = {0x1b};
    EXPECT_TRUE(parser.feed(escape).dos_bytes.empty());
    EXPECT_TRUE(parser.waiting_for_more());
    EXPECT_EQ(parser.timed_out().dos_bytes, (std::vector<std::uint8_t>{27}));
    EXPECT_FALSE(parser.waiting_for_more());

    // A sequence split across reads still makes one key.
    const std::uint8_t first[] = {0x1b, '['};
    const std::uint8_t second[] = {'B'};
    EXPECT_TRUE(parser.feed(first).dos_bytes.empty());
    EXPECT_EQ(parser.feed(second).dos_bytes, (std::vector<std::uint8_t>{0, 0x50}));

    // Escape followed by an ordinary key is both keys.
    EXPECT_EQ(dos_bytes_of("\x1bq"), (std::vector<std::uint8_t>{27, 'q'}));
}

// Any key ends the viewer's wait, so every key must give DOS at least a byte: sequences
// with no DOS code, and Alt with [ or O, come through as Escape and their characters.
TEST(TerminalKeys, EveryKeyGivesBytes)
{
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"\x1b[25~", {27, '[', '2', '5', '~'}},       // a key of no DOS code
        {"\x1b[", {27, '['}},                         // Alt+[
        {"\x1bO", {27, 'O'}},                         // Alt+O
        {"\x1b[1;2\r", {27, '[', '1', ';', '2', 13}}, // a broken sequence, then Enter
        {"\x1b[0123456789012345678x", {27, '[', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1',
                                        '2', '3', '4', '5', '6', '7', '8', 'x'}},  // too long to be one
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(dos_bytes_of(typed), expected) << std::string(typed + 1);
}

TEST(TerminalKeys, CtrlCIsABreakWhateverCameBefore)
{
    for (const char* typed : {"a\x03", "\x1b\x03", "\x1b[\x03", "\x1b[1;\x03", "\x1bO\x03"}) {
        terminal_keys::Parser parser;
        const std::string bytes(typed);
        const terminal_keys::Keys keys = parser.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        EXPECT_TRUE(keys.break_pressed) << bytes.substr(1);
        EXPECT_FALSE(parser.waiting_for_more());
    }
}

TEST(TerminalPicture, FitsFourToThreeCentred)
{
    struct Case {
        int columns, rows;
        terminal_picture::Layout expected;
    };
    const Case cases[] = {
        {80, 24, {8, 0, 64, 24}},    // rows limit: 64 columns for 24 rows
        {80, 50, {0, 10, 80, 30}},   // columns limit
        {120, 40, {6, 0, 107, 40}},
        {8, 3, {0, 0, 8, 3}},
        {1, 1, {0, 0, 1, 1}},
        {20000, 10000, {9840, 4940, 320, 120}},  // no larger than a column a pixel
        {400, 120, {40, 0, 320, 120}},
    };
    for (const Case& c : cases) {
        const auto layout = terminal_picture::fit_screen(c.columns, c.rows);
        EXPECT_EQ(layout.left, c.expected.left) << c.columns << " x " << c.rows;
        EXPECT_EQ(layout.top, c.expected.top) << c.columns << " x " << c.rows;
        EXPECT_EQ(layout.columns, c.expected.columns) << c.columns << " x " << c.rows;
        EXPECT_EQ(layout.rows, c.expected.rows) << c.columns << " x " << c.rows;
    }
}

// OKLab worked out here from its definition, apart from the picture's code.
std::array<double, 3> oklab(std::uint32_t argb)
{
    std::array<double, 3> lms_light{};
    std::array<double, 3> light{};
    for (int channel = 0; channel < 3; ++channel) {
        const double v = static_cast<double>(argb >> (16 - 8 * channel) & 0xFF) / 255.0;
        light[static_cast<std::size_t>(channel)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double cone[3][3] = {{0.4122214708, 0.5363325363, 0.0514459929},
                               {0.2119034982, 0.6806995451, 0.1073969566},
                               {0.0883024619, 0.2817188376, 0.6299787005}};
    const double lab[3][3] = {{0.2104542553, 0.7936177850, -0.0040720468},
                              {1.9779984951, -2.4285922050, 0.4505937099},
                              {0.0259040371, 0.7827717662, -0.8086757660}};
    for (std::size_t i = 0; i < 3; ++i)
        lms_light[i] = std::pow(cone[i][0] * light[0] + cone[i][1] * light[1] + cone[i][2] * light[2], 1.0 / 3.0);
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = lab[i][0] * lms_light[0] + lab[i][1] * lms_light[1] + lab[i][2] * lms_light[2];
    return out;
}

// xterm's colours 16 to 255 as xterm itself makes them: cube steps of 55 + 40 n, greys 8 + 10 n.
std::uint32_t xterm_colour(int index)
{
    const auto level = [](int step) { return static_cast<std::uint32_t>(step == 0 ? 0 : 55 + 40 * step); };
    if (index >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return 0xFF000000U | grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    return 0xFF000000U | level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

double oklab_distance(std::uint32_t x, std::uint32_t y)
{
    const auto a = oklab(x);
    const auto b = oklab(y);
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Colours the plain RGB distance took to a visibly different colour (the index it chose is
// noted), and the ones any mapping must keep: black, white, primaries, greys. Each is a
// colour the DAC can show. The index expected is the nearest in OKLab, found here by trying
// all 240, and the table's own figures are checked against that search too.
TEST(TerminalPicture, NearestXtermColourLooksNearest)
{
    struct Case {
        const char* what;
        std::uint32_t argb;
        int expected;
    };
    const Case cases[] = {
        {"teal", 0xFF306565, 23},         // was 240, a grey
        {"light teal", 0xFF3C7979, 30},   // was 66, a blue-grey
        {"light brown hair", 0xFFAA7141, 130},  // was 131, a pink
        {"dark brown hair", 0xFF795130, 94},    // was 95, a mauve
        {"skin", 0xFFE3AE8E, 180},
        {"orange", 0xFFF36530, 202},       // was 203, a salmon pink
        {"dark blue", 0xFF000034, 17},     // was 233, a grey
        {"purple", 0xFF793CA2, 91},        // was 97, a lilac
        {"dark grey", 0xFF282828, 235},
        {"mid grey", 0xFF808080, 244},     // the grey ramp, not the cube's 102
        {"light grey", 0xFFCFCFCF, 252},
        {"black", 0xFF000000, 16},
        {"white", 0xFFFFFFFF, 231},
        {"red, a little dark", 0xFFEB0000, 196},  // was 160, a darker red
        {"red", 0xFFFF0000, 196},
        {"green", 0xFF00FF00, 46},
        {"blue", 0xFF0000FF, 21},
        {"yellow", 0xFFFFFF00, 226},
        {"VGA blue", 0xFF0000AA, 19},
    };
    for (const Case& c : cases) {
        double nearest = oklab_distance(c.argb, xterm_colour(16));
        for (int i = 17; i < 256; ++i)
            nearest = std::min(nearest, oklab_distance(c.argb, xterm_colour(i)));
        EXPECT_NEAR(oklab_distance(c.argb, xterm_colour(c.expected)), nearest, 1e-9) << c.what << ": the table";
        const int chosen = terminal_picture::nearest_xterm_colour(c.argb);
        EXPECT_EQ(chosen, c.expected) << c.what;
        EXPECT_NEAR(oklab_distance(c.argb, xterm_colour(chosen)), nearest, 1e-9) << c.what;
    }
}

TEST(TerminalPicture, OnlyChangedCellsAreWrittenAgain)
{
    emulated_pc::Machine machine;
    machine.set_video_mode(0x13);
    terminal_picture::Frame frame(terminal_picture::fit_screen(80, 24), terminal_picture::Colours::true_colour);

    const std::string first = frame.update(machine);
    std::size_t blocks = 0;
    for (std::size_t at = first.find("\u2580"); at != std::string::npos; at = first.find("\u2580", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 64u * 24u);
    EXPECT_EQ(frame.update(machine), "");

    // One pixel under a cell's upper half turns it yellow: that cell alone is written.
    const unsigned char yellow[] = {63, 63, 0};
    machine.load_dac_block(1, 1, yellow);
    machine.store(static_cast<std::uint16_t>(2 * 320 + 2), 1);  // the first cell's upper sample
    const std::string change = frame.update(machine);
    EXPECT_EQ(change, "\x1b[1;9H\x1b[38;2;255;255;0;48;2;0;0;0m\u2580\x1b[0m");
}

// In 256 colours each register's index is found when its colour changes: a cell is written
// again when its index changes, not for a new colour of the same index.
TEST(TerminalPicture, XtermCellsFollowTheirRegistersIndex)
{
    emulated_pc::Machine machine;
    machine.set_video_mode(0x13);
    terminal_picture::Frame frame(terminal_picture::fit_screen(80, 24), terminal_picture::Colours::xterm_256);
    EXPECT_TRUE(frame.update(machine).starts_with("\x1b[1;9H\x1b[38;5;16;48;5;16m\u2580\u2580"));  // black

    machine.store(static_cast<std::uint16_t>(2 * 320 + 2), 1);  // the first cell's upper sample
    const unsigned char teal[] = {12, 25, 25};
    machine.load_dac_block(1, 1, teal);
    EXPECT_EQ(frame.update(machine), "\x1b[1;9H\x1b[38;5;23;48;5;16m\u2580\x1b[0m");

    const unsigned char another_teal[] = {12, 24, 24};  // also nearest to 23
    machine.load_dac_block(1, 1, another_teal);
    EXPECT_EQ(frame.update(machine), "");

    const unsigned char brown[] = {42, 28, 16};
    machine.load_dac_block(1, 1, brown);
    EXPECT_EQ(frame.update(machine), "\x1b[1;9H\x1b[38;5;130;48;5;16m\u2580\x1b[0m");

    machine.set_video_mode(0x03);  // text mode: blank cells, black
    EXPECT_EQ(frame.update(machine), "\x1b[1;9H\x1b[38;5;16;48;5;16m\u2580\x1b[0m");
}

TEST(TerminalPicture, TextModeShowsBlankCells)
{
    emulated_pc::Machine machine;
    machine.set_video_mode(0x13);
    const unsigned char yellow[] = {63, 63, 0};
    machine.load_dac_block(0, 1, yellow);  // the whole screen yellow
    terminal_picture::Frame frame(terminal_picture::fit_screen(80, 24), terminal_picture::Colours::true_colour);
    EXPECT_NE(frame.update(machine).find("255;255;0"), std::string::npos);

    // Text mode: every cell that showed the picture is drawn again, black.
    machine.set_video_mode(0x03);
    const std::string blank = frame.update(machine);
    EXPECT_EQ(blank.find("255;255;0"), std::string::npos);
    EXPECT_NE(blank.find("38;2;0;0;0;48;2;0;0;0m"), std::string::npos);
    EXPECT_EQ(frame.update(machine), "");
}

}  // namespace
