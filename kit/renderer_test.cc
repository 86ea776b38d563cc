#include "kit/renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <string>

#include "kit/cp437.h"

namespace kelpday::kit {
namespace {

TEST(AttrColors, PcColoursBecomeAnsiColours) {
  struct Case {
    unsigned char attr;
    int colors;
    TermColors want;
  } cases[] = {
      {0x07, 256, {7, 0, false}},  {0x1f, 256, {15, 4, false}}, {0x1b, 256, {14, 4, false}},
      {0x4e, 256, {11, 1, false}}, {0x74, 256, {1, 7, false}},  {0x71, 256, {4, 7, false}},
      {0x10, 256, {0, 4, false}},  {0x8f, 16, {15, 8, false}},  {0xe0, 16, {0, 11, false}},
      {0x1f, 8, {7, 4, true}},     {0x4e, 8, {3, 1, true}},     {0xf0, 8, {0, 7, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(attr_to_colors(c.attr, c.colors), c.want)
        << std::hex << int(c.attr) << " " << c.colors;
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_to_ansi(pc_to_ansi(pc)), pc);
}

TEST(AttrColors, MonochromeMapping) {
  struct Case {
    unsigned char attr;
    MonoStyle want;
  } cases[] = {
      {0x07, {false, false, false}}, {0x0f, {true, false, false}},  {0x70, {false, true, false}},
      {0x71, {false, true, false}},  {0x10, {false, false, false}}, {0x17, {true, false, false}},
      {0x0e, {true, false, false}},  {0x1e, {true, false, false}},  {0x01, {false, false, true}},
      {0x74, {false, true, false}},  {0x4f, {true, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(attr_to_mono(c.attr), c.want) << std::hex << int(c.attr);
}

// A renderer writing to a file, and a libvterm screen reading what it wrote.
class Rendered {
 public:
  Rendered(Charset cs, ColorMode cm) {
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    renderer_ = std::make_unique<Renderer>(RendererOptions{
        .out = out_, .in = in_, .term = "xterm-256color", .charset = cs, .color = cm});
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Rendered() {
    renderer_.reset();
    vterm_free(vt_);
    std::fclose(out_);
    std::fclose(in_);
  }
  Renderer& renderer() { return *renderer_; }
  void pump() {
    std::fflush(out_);
    char buf[65536];
    ssize_t n;
    while ((n = pread(fileno(out_), buf, sizeof buf, offset_)) > 0) {
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      offset_ += n;
    }
  }
  VTermScreenCell cell(int r, int c) const {
    VTermScreenCell vc{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc);
    return vc;
  }

 private:
  std::FILE* out_;
  std::FILE* in_;
  std::unique_ptr<Renderer> renderer_;
  VTerm* vt_;
  VTermScreen* screen_;
  off_t offset_ = 0;
};

// Gives the palette index, -1 for the terminal's default colour and -2 for a direct RGB colour.
// The default is asked first because libvterm marks it with a flag beside the colour's type, so a
// default colour has a type as well.
int index_of(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

// An erased cell holds no character; it shows as a blank.
uint32_t glyph(const VTermScreenCell& c) { return c.chars[0] ? c.chars[0] : ' '; }

// Compares what the renderer can set, not the raw structs: an erased cell and a written space
// count as equal when their colours and attributes agree.
bool same(const VTermScreenCell& a, const VTermScreenCell& b) {
  return glyph(a) == glyph(b) && index_of(a.fg, true) == index_of(b.fg, true) &&
         index_of(a.bg, false) == index_of(b.bg, false) && a.attrs.bold == b.attrs.bold &&
         a.attrs.reverse == b.attrs.reverse && a.attrs.underline == b.attrs.underline;
}

Screen random_screen(std::mt19937& rng, const Screen* base) {
  static const unsigned char kChars[] = {' ',  'A',  'z',  '0',  '#',  0xB2, 0xC4, 0xB3, 0xDA,
                                         0xBF, 0xC9, 0xCD, 0xBA, 0xDB, 0x82, 0x01, 0xFE, 0xB0};
  static const unsigned char kAttrs[] = {0x07, 0x0e, 0x10, 0x17, 0x1b, 0x1e, 0x1f, 0x4e,
                                         0x4f, 0x70, 0x71, 0x74, 0x00, 0x8f, 0x01};
  Screen s = base ? *base : Screen{};
  // With a base, change a few rectangles; else fill at random.
  int changes = base ? 6 : 1;
  for (int k = 0; k < changes; ++k) {
    int top = base ? static_cast<int>(rng() % kRows) : 0,
        left = base ? static_cast<int>(rng() % kCols) : 0;
    int bottom = base ? std::min(kRows - 1, top + static_cast<int>(rng() % 6)) : kRows - 1;
    int right = base ? std::min(kCols - 1, left + static_cast<int>(rng() % 30)) : kCols - 1;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        s.put(r, c, Cell{kChars[rng() % sizeof kChars], kAttrs[rng() % sizeof kAttrs]});
  }
  s.cursor().row = static_cast<int>(rng() % kRows);
  s.cursor().col = static_cast<int>(rng() % kCols);
  s.cursor().visible = rng() % 2;
  return s;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    old_locale_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, old_locale_.c_str()); }
  std::string old_locale_;
};

TEST_F(RendererTest, CellsShowAsGlyphsInTheirColours) {
  Rendered t(Charset::kUnicode, ColorMode::kColor);
  ASSERT_TRUE(t.renderer().ok());
  t.renderer().resize(kRows, kCols, Screen{});
  Screen s;
  const unsigned char row0[] = {0xDA, 0xC4, 0xBF, 0xB2, 'K', 0x82};
  for (int i = 0; i < 6; ++i) s.put(0, i, Cell{row0[i], 0x1f});
  s.put(24, 79, Cell{'Z', 0x4e});
  s.put(3, 3, Cell{0xDB, 0x71});
  t.renderer().update(s);
  t.pump();
  for (int i = 0; i < 6; ++i) {
    VTermScreenCell c = t.cell(0, i);
    EXPECT_EQ(static_cast<char32_t>(c.chars[0]), cp437_to_unicode(row0[i])) << i;
    EXPECT_EQ(index_of(c.fg, true), 15) << i;
    EXPECT_EQ(index_of(c.bg, false), 4) << i;  // PC blue is ANSI 4
  }
  EXPECT_EQ(t.cell(24, 79).chars[0], static_cast<uint32_t>('Z'));
  EXPECT_EQ(index_of(t.cell(24, 79).bg, false), 1);  // PC red is ANSI 1
  EXPECT_EQ(index_of(t.cell(24, 79).fg, true), 11);
  EXPECT_EQ(index_of(t.cell(3, 3).fg, true), 4);
  EXPECT_EQ(index_of(t.cell(3, 3).bg, false), 7);
}

TEST_F(RendererTest, AsciiAndMonoFallbacks) {
  Rendered t(Charset::kAscii, ColorMode::kMono);
  ASSERT_TRUE(t.renderer().ok());
  EXPECT_FALSE(t.renderer().color());
  t.renderer().resize(kRows, kCols, Screen{});
  Screen s;
  s.put(0, 0, Cell{0xDA, 0x70});
  s.put(0, 1, Cell{0xC4, 0x70});
  s.put(0, 2, Cell{0x82, 0x0f});
  t.renderer().update(s);
  t.pump();
  EXPECT_EQ(t.cell(0, 0).chars[0], 0x250Cu) << "line drawing through the alternate character set";
  EXPECT_EQ(t.cell(0, 1).chars[0], 0x2500u);
  EXPECT_TRUE(t.cell(0, 0).attrs.reverse);
  EXPECT_EQ(t.cell(0, 2).chars[0], static_cast<uint32_t>('e'));
  EXPECT_TRUE(t.cell(0, 2).attrs.bold);
  // -1 shows that the mono renderer left the terminal's default foreground in place.
  EXPECT_EQ(index_of(t.cell(0, 2).fg, true), -1);
}

TEST_F(RendererTest, IncrementalUpdatesLeaveTheSameTerminalAsAFullRedraw) {
  // ncurses shares terminal descriptions between its screens, so only one
  // renderer lives at a time: the incremental run first, keeping what the
  // terminal showed after each step, then a full redraw of each step.
  constexpr int kSteps = 12;
  for (auto [cs, cm] : {std::pair{Charset::kUnicode, ColorMode::kColor},
                        std::pair{Charset::kAscii, ColorMode::kMono}}) {
    std::mt19937 rng(20270104);
    std::vector<Screen> screens;
    std::vector<std::vector<VTermScreenCell>> shown;
    {
      Rendered incremental(cs, cm);
      incremental.renderer().resize(kRows, kCols, Screen{});
      Screen s = random_screen(rng, nullptr);
      incremental.renderer().update(s);
      for (int step = 0; step < kSteps; ++step) {
        s = random_screen(rng, &s);
        incremental.renderer().update(s);
        incremental.pump();
        screens.push_back(s);
        shown.emplace_back();
        for (int r = 0; r < kRows; ++r)
          for (int c = 0; c < kCols; ++c) shown.back().push_back(incremental.cell(r, c));
      }
    }
    for (int step = 0; step < kSteps; ++step) {
      Rendered full(cs, cm);
      full.renderer().resize(kRows, kCols, Screen{});
      full.renderer().redraw(screens[static_cast<std::size_t>(step)]);
      full.pump();
      int differing = 0;
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
          const VTermScreenCell& a =
              shown[static_cast<std::size_t>(step)][static_cast<std::size_t>(r * kCols + c)];
          VTermScreenCell b = full.cell(r, c);
          if (!same(a, b) && differing++ < 3)
            ADD_FAILURE() << "step " << step << " at " << r << "," << c << ": " << glyph(a) << " "
                          << index_of(a.fg, true) << "/" << index_of(a.bg, false) << " vs "
                          << glyph(b) << " " << index_of(b.fg, true) << "/"
                          << index_of(b.bg, false);
        }
      ASSERT_EQ(differing, 0) << "step " << step;
      if (cs == Charset::kUnicode) {
        const Screen& s = screens[static_cast<std::size_t>(step)];
        for (int r = 0; r < kRows; ++r)
          for (int c = 0; c < kCols; ++c)
            ASSERT_EQ(glyph(full.cell(r, c)), cp437_to_unicode(s.at(r, c).ch)) << r << "," << c;
      }
    }
  }
}

TEST_F(RendererTest, TooSmallShowsANotice) {
  Rendered t(Charset::kUnicode, ColorMode::kColor);
  // The renderer is told 20 x 70 while the libvterm screen stays at 25 x 80.
  t.renderer().resize(20, 70, Screen{});
  EXPECT_FALSE(t.renderer().big_enough());
  Screen s;
  s.put(0, 0, Cell{'X', 0x1f});
  t.renderer().update(s);
  t.pump();
  std::string row;
  // The notice is 34 characters long, so 40 columns hold it whole.
  for (int c = 0; c < 40; ++c) row += static_cast<char>(glyph(t.cell(0, c)));
  EXPECT_EQ(row.substr(0, std::string(kTooSmallNotice).size()), kTooSmallNotice);
  t.renderer().resize(kRows, kCols, s);
  t.pump();
  EXPECT_EQ(t.cell(0, 0).chars[0], static_cast<uint32_t>('X'));
  // The notice had its second letter here, so a blank proves that growing back erased it.
  EXPECT_EQ(glyph(t.cell(0, 1)), static_cast<uint32_t>(' '));
}

// Terminals on which the screen cannot be drawn are refused with the reason,
// and nothing is written to them.
TEST(Renderer, RefusesTerminalsThatCannotShowTheScreen) {
  struct Case {
    const char* term;
    const char* reason;
  } cases[] = {
      {"dumb", "the terminal type dumb cannot place the cursor"},
      {"no-such-terminal", "the terminal type no-such-terminal is unknown"},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    {
      Renderer r(RendererOptions{.out = out, .in = in, .term = c.term});
      EXPECT_FALSE(r.ok()) << c.term;
      EXPECT_EQ(r.reason(), c.reason);
    }
    // Measured after the renderer is destroyed, so bytes written while closing down would count
    // too.
    std::fflush(out);
    EXPECT_EQ(std::ftell(out), 0) << c.term;
    std::fclose(out);
    std::fclose(in);
  }
}

}  // namespace
}  // namespace kelpday::kit
