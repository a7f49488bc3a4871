/*
 * Paints a laid-out document by walking its boxes and issuing calls to a Painter. Paint fills the
 * canvas, then PaintBox draws each box's shadows, background and borders, its content, its
 * absolute boxes and its outline. PaintBox and PaintInline call each other for boxes that sit on
 * text lines. Positions travel down as ox and oy, the box's corner in painter coordinates, and
 * culling relies on ClipBounds being in the same coordinates. Paint must set doc_ before
 * backgrounds are loaded, and canvasBox_ marks the box whose background is already on the canvas.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::render {

using namespace layout;
using namespace style;

namespace {
// A 12 by 12 chevron; PaintSelectArrow draws it in a square of 12 times the dip scale, which keeps
// its proportions.
constexpr char kArrowSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='12' viewBox='0 0 12 12'>"
    "<path d='M2.5 4.5 L6 8 L9.5 4.5' fill='none' stroke='#5f6368' stroke-width='1.6' "
    "stroke-linecap='round' stroke-linejoin='round'/></svg>";

// Index order is top, right, bottom, left, the order in which the callers fill Borders.
BorderSide Side(const ComputedStyle& s, int i) {
  BorderSide side;
  side.width = s.borderWidth[i];
  side.style = s.borderStyle[i];
  side.color = s.borderColor[i];
  return side;
}

// The tiles of a background along one axis that reach into [lo, hi): the first one's
// position and how many follow it.
struct TileRun {
  double first = 0;
  long long count = 0;
};
// size must be above 0 when repeating. With origin 10, size 20 and a view from 100 to 150, first
// is 10 + 4 * 20 = 90 and count is 3: tiles at 90, 110 and 130.
TileRun TilesInView(double origin, double size, bool repeat, double lo, double hi) {
  if (!repeat) return {origin, origin < hi && origin + size > lo ? 1 : 0};
  const double first = origin + std::floor((lo - origin) / size) * size;
  const double count = std::ceil((hi - first) / size);
  // Written as !(count > 0) so that NaN is turned away too. The cap of 1e9 below keeps the
  // conversion to an integer in range.
  if (!std::isfinite(first) || !(count > 0)) return {};
  return {first, static_cast<long long>(std::min(count, 1e9))};
}

// Absolute and fixed boxes are placed on their own: that a box is out of view says nothing
// about those it holds.
bool HoldsOutOfFlow(const Box* b) { return b && b->hasAbsoluteDescendant; }

// Moves each channel, alpha included, from a toward b by t: 194 toward 64 at 0.25 is 161.5,
// rounded to 162.
Color Mix(Color a, Color b, float t) {
  auto m = [&](int x, int y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
  return Color::Argb(m(a.A(), b.A()), m(a.R(), b.R()), m(a.G(), b.G()), m(a.B(), b.B()));
}
}  // namespace

Renderer::Renderer(LayoutEngine& layout) : layout_(layout) {}

// Horizontal radii resolve against the width and vertical ones against the height, so a percentage
// gives elliptical corners on an oblong box. FittedTo then adapts them to the rectangle, which is
// why callers pass the one they will draw.
Radii Renderer::RadiiOf(const Box& b, const RectF& rect) const {
  const ComputedStyle& s = *b.style;
  auto corner = [&](int i) {
    return CornerRadius{s.radius[i].x.Resolve(rect.width), s.radius[i].y.Resolve(rect.height)};
  };
  Radii r{corner(0), corner(1), corner(2), corner(3)};
  if (r.IsZero()) return {};
  return r.FittedTo(rect);
}

std::shared_ptr<Image> Renderer::BackgroundImage(const Box& b) {
  // The image is cached on the box itself, so this lookup writes to a box that painting otherwise
  // treats as const.
  Box& mb = const_cast<Box&>(b);
  if (b.style->backgroundImageUrl.empty()) return nullptr;
  std::wstring wanted = Widen(b.style->backgroundImageUrl);
  // A null image doesn't count as cached: the image store is asked again on each call until it
  // returns one. A changed URL also leads to a new lookup.
  if (mb.backgroundLoaded && mb.backgroundImage && mb.backgroundUrl == wanted) return mb.backgroundImage;
  std::wstring resolved;
  mb.backgroundImage = layout_.images().ImageFor(*doc_, b.style->backgroundImageUrl, resolved);
  mb.backgroundUrl = wanted;
  mb.backgroundLoaded = true;
  return mb.backgroundImage;
}

// Colour, gradient and image are laid over each other in that order. With canvas set, rect is the
// whole viewport: radii are ignored and the image is placed against rect instead of the padding
// box.
void Renderer::PaintBackground(const Box& b, const RectF& rect, const Radii& radii, Painter& p, bool canvas) {
  const ComputedStyle& s = *b.style;
  if (!s.backgroundColor.IsTransparent()) {
    if (radii.IsZero() || canvas) p.FillRect(rect, Brush::Solid(s.backgroundColor));
    else p.FillRoundRect(rect, radii, Brush::Solid(s.backgroundColor));
  }
  if (s.hasGradient) {
    if (radii.IsZero() || canvas) p.FillRect(rect, Brush::Gradient(s.gradient));
    else p.FillRoundRect(rect, radii, Brush::Gradient(s.gradient));
  }
  std::shared_ptr<Image> image = BackgroundImage(b);
  if (!image) return;
  // Positioned in the padding box, clipped to the border box.
  RectF area = canvas ? rect : rect.Deflated(b.border.top, b.border.right, b.border.bottom, b.border.left);
  SizeF intrinsic = image->IntrinsicSize();
  float dip = layout_.dipScale();
  float iw = intrinsic.width * dip, ih = intrinsic.height * dip;
  // An image without a size of its own is stretched over the positioning area.
  if (iw <= 0 || ih <= 0) {
    iw = area.width;
    ih = area.height;
  }
  switch (s.backgroundSizeKind) {
    case BackgroundSizeKind::Cover:
    case BackgroundSizeKind::Contain: {
      // For a 300 by 100 area and a 100 by 100 image the factors are 3 and 1: Cover takes 3 and
      // overflows to 300 by 300, Contain takes 1 and leaves space at the sides.
      float sx = area.width / iw, sy = area.height / ih;
      float k = s.backgroundSizeKind == BackgroundSizeKind::Cover ? std::max(sx, sy) : std::min(sx, sy);
      iw *= k;
      ih *= k;
      break;
    }
    case BackgroundSizeKind::Explicit: {
      // An auto length is marked with -1 and follows from the other one through the image's ratio:
      // a 2:1 image with width 200 and automatic height becomes 200 by 100.
      float ratio = ih > 0 ? iw / ih : 1;
      float w = s.backgroundSizeX.IsAuto() ? -1 : s.backgroundSizeX.Resolve(area.width);
      float h = s.backgroundSizeY.IsAuto() ? -1 : s.backgroundSizeY.Resolve(area.height);
      if (w < 0) w = h * ratio;
      if (h < 0) h = ratio > 0 ? w / ratio : w;
      iw = w;
      ih = h;
      break;
    }
    default: break;
  }
  // Also guarantees the positive tile size that TilesInView divides by.
  if (iw <= 0.5f || ih <= 0.5f) return;
  // A percentage applies to the space left over, not to the area: 50% of a 300 wide area with a
  // 100 wide image gives an offset of 100, which centres it. The free space is negative when the
  // image is larger, and the same formula still centres it.
  auto offset = [](const Length& l, float free) { return l.IsPercent() ? free * l.value / 100 : l.Resolve(0); };
  float x = s.backgroundPositionXEnd ? area.Right() - iw - s.backgroundPositionX.Resolve(area.width)
                                     : area.x + offset(s.backgroundPositionX, area.width - iw);
  float y = s.backgroundPositionYEnd ? area.Bottom() - ih - s.backgroundPositionY.Resolve(area.height)
                                     : area.y + offset(s.backgroundPositionY, area.height - ih);
  // Tiles may overhang the box, so they are clipped to its border shape, and ClipBounds read below
  // already includes that clip.
  p.Save();
  if (radii.IsZero() || canvas) p.ClipRect(rect);
  else p.ClipRoundRect(rect, radii);
  bool repeatX = s.backgroundRepeat == BackgroundRepeat::Repeat || s.backgroundRepeat == BackgroundRepeat::RepeatX;
  bool repeatY = s.backgroundRepeat == BackgroundRepeat::Repeat || s.backgroundRepeat == BackgroundRepeat::RepeatY;
  // From the first tile in view: positions are counted from the pattern's origin in doubles,
  // not stepped in floats, which stop advancing far from 0.
  const RectF clip = p.ClipBounds();
  const TileRun cols = TilesInView(x, iw, repeatX, clip.x, clip.Right());
  const TileRun rows = TilesInView(y, ih, repeatY, clip.y, clip.Bottom());
  // Limits one background to 2000 draws, so tiny tiles over a large area can't stall a paint;
  // tiles beyond the limit are left out.
  int draws = 0;
  for (long long j = 0; j < rows.count && draws < 2000; ++j)
    for (long long i = 0; i < cols.count && draws < 2000; ++i) {
      const RectF dest{static_cast<float>(cols.first + i * static_cast<double>(iw)),
                       static_cast<float>(rows.first + j * static_cast<double>(ih)), iw, ih};
      if (!dest.Intersects(clip)) continue;
      p.DrawImage(*image, dest, 1);
      ++draws;
    }
  p.Restore();
}

void Renderer::Paint(Document& doc, Painter& painter, const RectF& viewport, const Overlay& overlay) {
  doc_ = &doc;
  Box* root = BoxOf(&doc.root());
  // Nothing is painted before the root has been laid out, not even the white base.
  if (!root || !root->laidOut) return;
  // The canvas takes the root's background, or the body's when the root has none.
  const Box* canvasBox = root;
  if (root->style->backgroundColor.IsTransparent() && !root->style->hasGradient &&
      root->style->backgroundImageUrl.empty())
    if (Element* body = doc.body())
      if (Box* bb = BoxOf(body); bb && bb->style) canvasBox = bb;
  // A canvas colour that isn't fully opaque needs a white base, or old pixels would show through.
  if (!canvasBox->style || canvasBox->style->backgroundColor.A() < 255)
    painter.FillRect(viewport, Brush::Solid(Color::Rgb(255, 255, 255)));
  // PaintBox compares against this pointer and skips the background of that box, which would
  // otherwise be blended a second time.
  canvasBox_ = canvasBox;
  if (canvasBox->style) PaintBackground(*canvasBox, viewport, {}, painter, true);
  PaintBox(*root, root->x, root->y, painter, overlay);
  canvasBox_ = nullptr;
  // Comes last so that the open list covers the page.
  if (overlay.dropDown) PaintDropDown(overlay, painter);
}

void Renderer::PaintBox(const Box& b, float ox, float oy, Painter& p, const Overlay& overlay) {
  if (!b.laidOut || !b.style) return;
  const ComputedStyle& s = *b.style;
  if (s.display == Display::None) return;
  RectF rect{ox, oy, b.width, b.height};
  RectF clip = p.ClipBounds();
  // How far shadows can extend past the box. Adding both offsets, blur and spread overestimates
  // it, which costs a few extra draws but loses no shadow.
  float reach = 0;
  for (const auto& sh : s.boxShadow) reach = std::max(reach, std::abs(sh.offsetX) + std::abs(sh.offsetY) + sh.blur + sh.spread);
  // Only a box whose content stays inside it may be skipped by its own rectangle. One with
  // overflowing or absolute content must be entered even when it is out of view itself.
  bool contained = s.ClipsOverflow() || (b.absolutes.empty() && !b.hasAbsoluteDescendant &&
                                         b.contentHeight + b.padding.Vertical() + b.border.Vertical() <= b.height + 1);
  if (contained && !rect.Inflated(reach + s.outlineWidth + s.outlineOffset, reach + s.outlineWidth + s.outlineOffset)
                        .Intersects(clip))
    return;
  // A hidden box skips only its own drawing. Its children are still visited, since each tests its
  // own visibility.
  bool visible = s.visibility == Visibility::Visible;
  bool layer = s.opacity < 0.999f;
  if (layer) {
    // Nearly zero opacity drops the whole subtree. Past this point no path may return early, or
    // the PopOpacity at the end would be missed.
    if (s.opacity <= 0.001f) return;
    p.PushOpacity(s.opacity);
  }
  Radii radii = RadiiOf(b, rect);
  if (visible) {
    // Drawn from last to first, so the first shadow in the list ends up on top.
    for (std::size_t i = s.boxShadow.size(); i > 0; --i) {
      const ShadowSpec& sh = s.boxShadow[i - 1];
      if (sh.inset || sh.color.IsTransparent()) continue;
      BoxShadow shadow;
      shadow.offsetX = sh.offsetX;
      shadow.offsetY = sh.offsetY;
      shadow.blur = sh.blur;
      shadow.spread = sh.spread;
      shadow.color = sh.color;
      p.DrawBoxShadow(rect, radii, shadow);
    }
    if (&b != canvasBox_) PaintBackground(b, rect, radii, p);
    Borders borders{Side(s, 0), Side(s, 1), Side(s, 2), Side(s, 3)};
    if (borders.top.IsVisible() || borders.right.IsVisible() || borders.bottom.IsVisible() || borders.left.IsVisible())
      p.DrawBorders(rect, radii, borders);
  }

  bool clips = s.ClipsOverflow();
  if (clips) {
    p.Save();
    // Content is clipped to the padding box, with radii reduced by the border widths so the clip
    // follows the inner edge of the border.
    RectF pad = rect.Deflated(b.border.top, b.border.right, b.border.bottom, b.border.left);
    Radii inner = radii.Inset(b.border.top, b.border.right, b.border.bottom, b.border.left);
    if (inner.IsZero()) p.ClipRect(pad);
    else p.ClipRoundRect(pad, inner);
  }
  // Scrolling shifts only the content. Borders, scrollbar and absolute boxes keep using ox and oy.
  float cx = ox - b.scrollX, cy = oy - b.scrollY;
  if (visible && b.image) {
    RectF content = rect.Deflated(b.border.top + b.padding.top, b.border.right + b.padding.right,
                                  b.border.bottom + b.padding.bottom, b.border.left + b.padding.left);
    if (!content.IsEmpty()) p.DrawImage(*b.image, content, 1);
  }
  if (b.caption) {
    if (visible) PaintInline(*b.caption, cx, cy, p, overlay);
    // The default arrow gives way to a background image, but only once that image is really
    // available.
    if (visible && (s.backgroundImageUrl.empty() || !BackgroundImage(b))) PaintSelectArrow(b, ox, oy, p);
  }
  if (!b.items.empty()) {
    // Read again because the overflow clip may have narrowed it, which makes the search below skip
    // more.
    RectF now = p.ClipBounds();
    std::size_t begin = 0, end = b.items.size();
    auto top = [](const Item& it) {
      if (it.element) {
        const Box* cb = BoxOf(it.element.get());
        return cb ? cb->y : 0.0f;
      }
      return it.inlines->top;
    };
    // Binary search is valid only when the items are in y order, and short lists are simply
    // walked. The 64 units of slack keep near misses: a clip from 1000 to 1600 with cy 0 drops
    // items ending above 936 or starting below 1664.
    if (b.itemsMonotonic && end > 32) {
      // Rows are in y order: start at the first one that reaches into the clip.
      float clipTop = now.y - cy, clipBottom = now.Bottom() - cy;
      begin = PartitionPoint(b.items, 0, b.items.size(), [&](const Item& it) {
        if (it.element) {
          const Box* cb = BoxOf(it.element.get());
          return cb && cb->y + cb->height + cb->margin.bottom < clipTop - 64;
        }
        return it.inlines->top + it.inlines->height < clipTop - 64;
      });
      end = PartitionPoint(b.items, begin, b.items.size(), [&](const Item& it) { return top(it) <= clipBottom + 64; });
    }
    auto paintItem = [&](const Item& item) {
      if (item.element) {
        const Box* cb = BoxOf(item.element.get());
        // Child positions are relative to this box; relX and relY are added only here, so the
        // search above works on positions without them.
        if (cb) PaintBox(*cb, cx + cb->x + cb->relX, cy + cb->y + cb->relY, p, overlay);
      } else {
        PaintInline(*item.inlines, cx, cy, p, overlay, b.itemsHoldOutOfFlow);
      }
    };
    // Items out of view still paint the absolute and fixed boxes they hold, in their order.
    auto holdsOutOfFlow = [](const Item& item) {
      if (item.element) return HoldsOutOfFlow(BoxOf(item.element.get()));
      for (const Fragment& f : item.inlines->fragments)
        if (f.kind == Fragment::Kind::Atomic && HoldsOutOfFlow(BoxOf(f.element))) return true;
      return false;
    };
    const bool keepCulled = b.itemsHoldOutOfFlow;
    // Without culling, begin is 0 and end is the item count, so this loop and the one after the
    // visible range do nothing.
    for (std::size_t i = 0; keepCulled && i < begin; ++i)
      if (holdsOutOfFlow(b.items[i])) paintItem(b.items[i]);
    for (std::size_t i = begin; i < end; ++i) paintItem(b.items[i]);
    for (std::size_t i = end; keepCulled && i < b.items.size(); ++i)
      if (holdsOutOfFlow(b.items[i])) paintItem(b.items[i]);
  }
  if (clips) p.Restore();
  // Follows the Restore because the scrollbar is not part of the clipped content, and follows the
  // items so it lies over them.
  if (visible && b.scrollbarWidth > 0) PaintScrollbar(b, ox, oy, p, overlay);

  if (!b.absolutes.empty()) {
    std::vector<const Box*> order;
    for (const auto& a : b.absolutes)
      if (const Box* ab = BoxOf(a.get())) order.push_back(ab);
    // The sort must be stable: boxes with equal zIndex keep their list order, so the later one is
    // painted on top.
    std::stable_sort(order.begin(), order.end(),
                     [](const Box* x, const Box* y) { return x->style->zIndex < y->style->zIndex; });
    for (const Box* ab : order) PaintBox(*ab, ox + ab->x + ab->relX, oy + ab->y + ab->relY, p, overlay);
  }
  if (visible && s.outlineWidth > 0 && s.outlineStyle != BorderStyle::None && !s.outlineColor.IsTransparent()) {
    // The stroke's centre line lies half a width beyond the offset: offset 2 and width 4 give 4,
    // so the outline covers 2 to 6 units outside the border edge.
    float grow = s.outlineOffset + s.outlineWidth / 2;
    RectF o = rect.Inflated(grow, grow);
    Radii r = radii;
    // Rounded corners grow with the outline to stay parallel to the box; square corners stay
    // square.
    auto g = [&](CornerRadius c) { return c.IsZero() ? c : CornerRadius{c.x + grow, c.y + grow}; };
    r = {g(r.topLeft), g(r.topRight), g(r.bottomRight), g(r.bottomLeft)};
    p.StrokeRoundRect(o, r, s.outlineWidth, s.outlineColor);
  }
  if (layer) p.PopOpacity();
}

void Renderer::PaintInline(const InlineContent& ic, float cx, float cy, Painter& p, const Overlay& overlay,
                           bool outOfFlowInside) {
  RectF clip = p.ClipBounds();
  // Backgrounds and borders of all spans go first, so no span can cover text, even that of a
  // neighbouring line.
  for (const InlineSpan& sp : ic.spans) {
    const Box* sb = BoxOf(sp.element);
    if (!sb || !sb->style || sb->style->visibility != Visibility::Visible) continue;
    const ComputedStyle& s = *sb->style;
    bool background = !s.backgroundColor.IsTransparent() || s.hasGradient;
    bool borders = s.borderWidth[0] > 0 || s.borderWidth[1] > 0 || s.borderWidth[2] > 0 || s.borderWidth[3] > 0;
    if (!background && !borders) continue;
    // A span broken over several lines has one piece per line. Only its first piece has the left
    // margin and only its last the right one.
    float x0 = cx + sp.x0 + (sp.first ? sb->margin.left : 0), x1 = cx + sp.x1 - (sp.last ? sb->margin.right : 0);
    RectF r{x0, cy + sp.top, x1 - x0, sp.bottom - sp.top};
    if (!r.Intersects(clip)) continue;
    Radii radii = RadiiOf(*sb, r);
    if (!s.backgroundColor.IsTransparent()) p.FillRoundRect(r, radii, Brush::Solid(s.backgroundColor));
    if (s.hasGradient) p.FillRoundRect(r, radii, Brush::Gradient(s.gradient));
    if (borders) {
      // Where a span breaks, the side border is left out, so it looks open at the break.
      Borders bd{Side(s, 0), sp.last ? Side(s, 1) : BorderSide{}, Side(s, 2), sp.first ? Side(s, 3) : BorderSide{}};
      p.DrawBorders(r, radii, bd);
    }
  }
  for (const LineBox& line : ic.lines) {
    // Lines that just touch the clip count as in view.
    const bool inView = !(cy + line.top > clip.Bottom() || cy + line.top + line.height < clip.y);
    if (!inView && !outOfFlowInside) continue;
    for (std::uint32_t k = 0; k < line.fragmentCount; ++k) {
      const Fragment& f = ic.fragments[line.firstFragment + k];
      if (f.kind == Fragment::Kind::Atomic) {
        // A box on a line out of view still paints the absolute and fixed boxes it holds.
        const Box* ab = BoxOf(f.element);
        if (ab && (inView || HoldsOutOfFlow(ab))) PaintBox(*ab, cx + ab->x + ab->relX, cy + ab->y + ab->relY, p, overlay);
        continue;
      }
      if (!inView) continue;
      if (!f.style || f.length == 0) continue;
      const Box* ob = BoxOf(f.element);
      // The style on the element's box is preferred, and the one stored in the fragment serves
      // when there is no such box.
      const ComputedStyle& ts = ob && ob->style ? *ob->style : *f.style;
      if (ts.visibility != Visibility::Visible) continue;
      if (cx + f.x > clip.Right() || cx + f.x + f.width < clip.x) continue;
      // Decorations of the run's own element and of the spans around it.
      TextDecoration decoration = ts.textDecoration;
      // The climb ends at the first ancestor that isn't inline, so decorations set on the
      // enclosing block are not added here.
      for (Element* e = f.element ? f.element->parent() : nullptr; e; e = e->parent()) {
        const Box* eb = BoxOf(e);
        if (!eb || !eb->style || eb->style->display != Display::Inline) break;
        decoration = decoration | eb->style->textDecoration;
      }
      p.DrawTextRun(f.font, ic.text.data() + f.start, f.length, {cx + f.x, cy + f.baseline}, ts.color, decoration,
                    ts.letterSpacing);
    }
  }
}

void Renderer::PaintSelectArrow(const Box& b, float ox, float oy, Painter& p) {
  // Decoded on first use and kept for later paints. The - 1 leaves out the string's terminating
  // zero.
  if (!arrow_) arrow_ = DecodeImage(kArrowSvg, sizeof(kArrowSvg) - 1, L"image/svg+xml");
  if (!arrow_) return;
  float dip = layout_.dipScale();
  float size = std::round(12 * dip);
  // Keeps the arrow at least 6 dips from the border. With dip 1, a box from 100 to 220, a border
  // of 1 and padding of 4, the right edge is 213 and the arrow starts at 201.
  float right = ox + b.width - b.border.right - std::max(b.padding.right, 6 * dip);
  RectF r{right - size, oy + (b.height - size) / 2, size, size};
  float opacity = b.element && (b.element->state() & STATE_DISABLED) ? 0.45f : 1.0f;
  p.DrawImage(*arrow_, r, opacity);
}

void Renderer::PaintScrollbar(const Box& b, float ox, float oy, Painter& p, const Overlay& overlay) {
  ScrollbarGeometry g = layout_.Scrollbar(b);
  if (!g.visible) return;
  const ComputedStyle& s = *b.style;
  float dip = layout_.dipScale();
  // The geometry is relative to the box, so its corner is added to track and thumb alike.
  RectF track{ox + g.track.x, oy + g.track.y, g.track.width, g.track.height};
  Color thumbColor = s.scrollbarColorAuto ? Color::Rgb(0xC2, 0xC4, 0xC8) : s.scrollbarThumb;
  // The track is drawn only when the style names a visible colour for it; otherwise the thumb
  // floats over the content.
  if (!s.scrollbarColorAuto && !s.scrollbarTrack.IsTransparent()) {
    float r = track.width / 2;
    p.FillRoundRect(track, Radii::Uniform(r), Brush::Solid(s.scrollbarTrack));
  }
  if (g.thumb.height <= 0) return;
  bool hot = overlay.hoveredScrollbar == b.element || overlay.draggedScrollbar == b.element;
  // Dragging is tested first because it also counts as hot; it darkens the thumb more than
  // hovering does.
  if (overlay.draggedScrollbar == b.element) thumbColor = Mix(thumbColor, Color::Rgb(0x40, 0x40, 0x40), 0.45f);
  else if (hot) thumbColor = Mix(thumbColor, Color::Rgb(0x40, 0x40, 0x40), 0.25f);
  float inset = std::round(2 * dip);
  // On a track wider than 6 dips the idle thumb is inset by 3 instead of 2, so it grows when
  // hovered: with dip 1, a 12 wide thumb goes from 6 to 8.
  if (!hot && g.track.width > 6 * dip) inset = std::round(3 * dip);
  // The minimum of 2 keeps the thumb visible when the insets would use up its whole size.
  RectF thumb{ox + g.thumb.x + inset, oy + g.thumb.y + inset, std::max(2.0f, g.thumb.width - 2 * inset),
              std::max(2.0f, g.thumb.height - 2 * inset)};
  p.FillRoundRect(thumb, Radii::Uniform(thumb.width / 2), Brush::Solid(thumbColor));
}

void Renderer::PaintDropDown(const Overlay& overlay, Painter& p) {
  const DropDownGeometry& g = *overlay.dropDown;
  if (g.rect.IsEmpty()) return;
  float dip = layout_.dipScale();
  Radii radii = Radii::Uniform(std::round(6 * dip));
  BoxShadow shadow;
  shadow.offsetY = 4 * dip;
  shadow.blur = 14 * dip;
  shadow.color = Color::Argb(0x38, 0, 0, 0);
  p.DrawBoxShadow(g.rect, radii, shadow);
  p.FillRoundRect(g.rect, radii, Brush::Solid(Color::Rgb(255, 255, 255)));
  p.Save();
  // Keeps scrolled rows and their highlights inside the rounded corners of the list.
  p.ClipRoundRect(g.rect, radii);
  // Rows and options are matched by index, so the shorter list sets the limit.
  for (std::size_t i = 0; i < g.rows.size() && i < g.options.size(); ++i) {
    RectF row{g.rect.x + g.rows[i].x, g.rect.y + g.rows[i].y - g.scrollY, g.rows[i].width, g.rows[i].height};
    const Box* ob = BoxOf(g.options[i]);
    if (!ob || !ob->laidOut) continue;
    bool highlighted = static_cast<int>(i) == overlay.dropDownHighlight;
    bool chosen = g.options[i] == overlay.dropDownSelected;
    if (highlighted || chosen) {
      // Highlight wins when a row is both highlighted and chosen.
      Color c = highlighted ? Color::Rgb(0xE3, 0xEE, 0xFB) : Color::Rgb(0xF1, 0xF3, 0xF5);
      p.FillRoundRect(row, Radii::Uniform(std::round(4 * dip)), Brush::Solid(c));
    }
    // The option's box is painted at its row's place in the list, not at its own layout position.
    PaintBox(*ob, row.x, row.y, p, overlay);
  }
  // The clip is lifted before the frame is drawn, so its outer edge isn't cut, and the frame comes
  // last to cover the row edges.
  p.Restore();
  Borders borders;
  // Rounded to whole units and never below 1: a scale of 1.25 gives 1 and 1.5 gives 2.
  BorderSide side{std::max(1.0f, std::round(dip)), Color::Rgb(0xD0, 0xD4, 0xDA), BorderStyle::Solid};
  borders.top = borders.right = borders.bottom = borders.left = side;
  p.DrawBorders(g.rect, radii, borders);
}

}  // namespace UiEngine::render
