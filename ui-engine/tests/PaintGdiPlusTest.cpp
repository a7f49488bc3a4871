#include "golden/GoldenImage.h"
#include "golden/TestData.h"
#include "paint/GdiPlusPainter.h"

#include <gtest/gtest.h>

using namespace UiEngine;

TEST(PaintSmoke, Draws) {
  DibSurface surface(300, 200);
  surface.Clear(0xFFFFFFFF);
  auto registry = TestData::RobotoRegistry();
  GdiTextMeasurer fonts(registry);
  {
    GdiPlusPainter p(surface, fonts);
    p.FillRoundRect({10, 10, 120, 60}, Radii::Uniform(12), Brush::Solid(Color::Rgb(0x20, 0x60, 0xD0)));
    LinearGradient g{90, {{0, Color::Rgb(255, 0, 0)}, {1, Color::Rgb(0, 0, 255)}}};
    p.FillRect({150, 10, 140, 60}, Brush::Gradient(g));
    Borders b;
    b.top = {3, Color::Rgb(255, 0, 0), BorderStyle::Solid};
    b.right = {3, Color::Rgb(0, 160, 0), BorderStyle::Solid};
    b.bottom = {3, Color::Rgb(0, 0, 255), BorderStyle::Solid};
    b.left = {3, Color::Rgb(0, 0, 0), BorderStyle::Dashed};
    p.DrawBoxShadow({20, 90, 100, 40}, Radii::Uniform(8), {0, 4, 12, 0, Color::Argb(128, 0, 0, 0)});
    p.FillRoundRect({20, 90, 100, 40}, Radii::Uniform(8), Brush::Solid(Color::Rgb(255, 255, 255)));
    p.DrawBorders({150, 90, 100, 40}, Radii::Uniform(10), b);
    FontHandle f = fonts.GetFont({{L"Roboto"}, 16, 400, FontStyle::Normal});
    std::wstring t = L"Hello, Roboto! FIND REFERENCES";
    p.DrawTextRun(f, t.c_str(), t.size(), {10, 170}, Color::Rgb(0x33, 0x33, 0x33), TextDecoration::Underline, 0);
    FontHandle fb = fonts.GetFont({{L"Roboto"}, 13, 700, FontStyle::Normal});
    p.DrawTextRun(fb, t.c_str(), t.size(), {10, 190}, Color::Rgb(0xD0, 0x30, 0x30), TextDecoration::None, 0);
  }
  EXPECT_TRUE(Golden::MatchesExpected("smoke", surface));
}
