// Random SVG of our subset for the fuzz tests; without Windows, so that the host's sanitizer
// build takes it too.
#pragma once

#include <initializer_list>
#include <random>
#include <string>

#include "FuzzNumbers.h"

namespace FuzzImages {

// A random SVG of our subset: shapes, paths, strokes with dashes, groups with transforms,
// numbers pushed to extremes, about `bytes` long.
inline std::string Svg(std::mt19937& r, std::size_t bytes) {
  // C++ leaves open in which order the n() calls of one + chain run, so a seed is sure to give the
  // same text again only in the same build.
  auto n = [&] { return Fuzz::ExtremeNumber(r); };
  auto pick = [&](std::initializer_list<const char*> options) { return std::string(*(options.begin() + r() % options.size())); };
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg'";
  if (r() % 3) s += " viewBox='" + n() + " " + n() + " " + n() + " " + n() + "'";
  if (r() % 3 == 0) s += " width='" + n() + "' height='" + n() + "'";
  if (r() % 5 == 0) s += " preserveAspectRatio='" + pick({"none", "xMidYMid", "xMinYMin slice"}) + "'";
  s += ">";
  int open = 0;
  // The length is checked between shapes only, so the result runs past `bytes` by the rest of the
  // last shape and the closing tags.
  while (s.size() < bytes) {
    // Built anew for each turn and put on groups as well as shapes, so opacities and transforms
    // pile up through nested groups.
    std::string paint = " fill='" + pick({"#f00", "none", "red", "#12345678", "url(#g)", "rgb(1,2,3)"}) + "'";
    if (r() % 2)
      paint += " stroke='#00f' stroke-width='" + n() + "' stroke-linecap='" + pick({"round", "square", "butt"}) +
               "' stroke-linejoin='" + pick({"round", "miter", "bevel"}) + "'";
    if (r() % 4 == 0) {
      paint += " stroke-dasharray='";
      const int dashes = 1 + static_cast<int>(r() % 6);
      for (int i = 0; i < dashes; ++i) paint += (i ? " " : "") + n();
      paint += "'";
    }
    if (r() % 4 == 0) paint += " opacity='" + n() + "' fill-rule='evenodd'";
    // Two or six numbers, whatever the function: six fit matrix, two fit translate and scale, and
    // neither count fits rotate or skewX, so malformed transforms come up often.
    if (r() % 4 == 0)
      paint += " transform='" + pick({"translate", "scale", "rotate", "matrix", "skewX"}) + "(" + n() + " " + n() +
               (r() % 2 ? " " + n() + " " + n() + " " + n() + " " + n() : "") + ")'";
    switch (r() % 8) {
      case 0: s += "<rect x='" + n() + "' y='" + n() + "' width='" + n() + "' height='" + n() + "' rx='" + n() + "'" + paint + "/>"; break;
      case 1: s += "<circle cx='" + n() + "' cy='" + n() + "' r='" + n() + "'" + paint + "/>"; break;
      case 2: s += "<ellipse cx='" + n() + "' cy='" + n() + "' rx='" + n() + "' ry='" + n() + "'" + paint + "/>"; break;
      case 3: s += "<line x1='" + n() + "' y1='" + n() + "' x2='" + n() + "' y2='" + n() + "'" + paint + "/>"; break;
      case 4: {
        s += "<polyline points='";
        // May be 0, which leaves an empty points list.
        const int points = static_cast<int>(r() % 40);
        for (int i = 0; i < points; ++i) s += n() + "," + n() + " ";
        s += "'" + paint + "/>";
        break;
      }
      case 5: {
        s += "<path d='M" + n() + " " + n();
        const int segments = static_cast<int>(r() % 30);
        for (int i = 0; i < segments; ++i) {
          const std::string op = pick({"L", "l", "H", "v", "C", "c", "S", "Q", "T", "A", "a", "Z", "m"});
          s += " " + op;
          // The count of numbers each command takes in SVG: seven for an arc, six for a cubic
          // curve, four for S and Q, one for H and v, none for Z, and two for L, l, T and m.
          const int args = op == "A" || op == "a" ? 7 : op == "C" || op == "c" ? 6 : op == "S" || op == "Q" ? 4 : op == "Z" ? 0 : op == "H" || op == "v" ? 1 : 2;
          // The fourth and fifth numbers of an arc are its flags, which the grammar allows only as
          // 0 or 1; an extreme number there would break the path at that point.
          for (int k = 0; k < args; ++k) s += " " + (op[0] == 'A' || op[0] == 'a' ? (k == 3 || k == 4 ? pick({"0", "1"}) : n()) : n());
        }
        s += "'" + paint + "/>";
        break;
      }
      // Left open on purpose: later shapes fall inside until a closing turn or the end of the
      // text, and groups may nest as deep as the length allows.
      case 6:
        s += "<g" + paint + ">";
        ++open;
        break;
      default:
        // With no group open this turn adds nothing and the loop draws again, so no stray end tag
        // is written.
        if (open > 0) {
          s += "</g>";
          --open;
        }
        break;
    }
  }
  while (open-- > 0) s += "</g>";
  return s + "</svg>";
}

}  // namespace FuzzImages
