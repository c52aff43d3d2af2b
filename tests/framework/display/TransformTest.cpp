// Flip and rotate filter: orientation algebra, mappings and pixels.
#include <cmath>
#include <cstring>

#include "framework/display/CPlavexFilterTransform.h"
#include "support/display/DisplayFixture.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;
using T = CPlavexFilterTransform;

namespace {

// The filter is a source and a destination at once. These upcasts name the end that a call works
// on: Dest to connect an image to it, Src to read its output.
IPlavexDataDestination* Dest(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Src(CPlavexFilterBase* f) { return f; }

// Source bytes are never zero, so zero output bytes mean "no source pixel".
void Pattern(long x, long y, uint8_t* px) {
  // The remainder lies in 0..249 for coordinates that are not negative, so adding 1 gives 1..250.
  // Pixel (36, 22) gets 1 + 538 % 250 = 39 here.
  px[0] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250);
  px[1] = static_cast<uint8_t>(1 + (x * 3 + y * 29) % 250);
  px[2] = static_cast<uint8_t>(1 + (x + y) % 250);
}

// Source pixel of output pixel (X, Y) for a right-angle orientation,
// derived by undoing the rotation and then the mirror.
void RightAngleSource(bool flip, long r, long w, long h, long X, long Y, long* x, long* y) {
  // At 90 degrees the output is h wide and w high, so Y runs along the source's columns and X runs
  // backwards over its rows. For a 300 x 200 source, output (199, 0) gives x1 = 0 and y1 = 200 - 1
  // - 199 = 0. The mirror comes last because the filter mirrors first and then rotates.
  long x1 = X, y1 = Y;
  switch (r) {
    case 90: x1 = Y; y1 = h - 1 - X; break;
    case 180: x1 = w - 1 - X; y1 = h - 1 - Y; break;
    case 270: x1 = w - 1 - Y; y1 = X; break;
    default: break;
  }
  *x = flip ? w - 1 - x1 : x1;
  *y = y1;
}

// Source pixel of output pixel (X, Y) for any angle: the rotated image is
// shifted by the smallest corner coordinates of the rotated source
// rectangle; the output pixel's square is rotated back and mirrored, and its
// bounding box's top-left corner, truncated, names the pixel.
void AnyAngleSource(bool flip, double r, long w, long h, long X, long Y, long* x, long* y) {
  // With y pointing down, (x, y) turns clockwise to (x*c - y*s, x*s + y*c).
  const double c = std::cos(r * M_PI / 180.0), s = std::sin(r * M_PI / 180.0);
  // Zero is a valid start for both minima because corner (0, 0) stays at (0, 0). For 300 x 200 at
  // 30 degrees the corner (0, 200) goes to (-100, 173.2), so minX becomes -100.
  double minX = 0, minY = 0;
  const double cx[4] = {0.0, double(w), 0.0, double(w)}, cy[4] = {0.0, 0.0, double(h), double(h)};
  for (int i = 0; i < 4; ++i) {
    minX = std::min(minX, cx[i] * c - cy[i] * s);
    minY = std::min(minY, cx[i] * s + cy[i] * c);
  }
  double bx = 1e300, by = 1e300;
  for (int i = 0; i < 4; ++i) {
    // The two bits of i walk the four corners of the output pixel's square. Adding minX and minY
    // undoes the shift before the turn is undone with the transposed matrix.
    double px = X + (i & 1) + minX, py = Y + (i >> 1) + minY;
    double sx = px * c + py * s, sy = -px * s + py * c;
    // Corners are positions on edges, not pixel indexes, so the mirror is w - sx without the -1
    // used for right angles. It has to precede the minimum, since mirroring makes another corner
    // the leftmost one.
    if (flip) sx = w - sx;
    // The results are later truncated towards zero, not floored: a bx of -0.4 still names column
    // 0, while -1.2 names column -1, which counts as outside the source.
    bx = std::min(bx, sx);
    by = std::min(by, sy);
  }
  *x = static_cast<long>(bx);
  *y = static_cast<long>(by);
}

// An orientation: mirror left to right first if flip is set, then rotate clockwise by rotation
// degrees.
struct State {
  bool flip;
  double rotation;
};
// Mirrored or not, times four quarter turns: these are all the orientations that map a pixel grid
// onto itself without resampling.
const State kRightAngles[] = {{false, 0}, {false, 90}, {false, 180}, {false, 270},
                              {true, 0},  {true, 90},  {true, 180},  {true, 270}};

}  // namespace

// ---------------------------------------------------------------------------
// Statics

TEST(TransformStatics, ValidateRotation) {
  // Angles are brought into the range from 0 up to but not including 360 by adding or removing
  // whole turns: -450 + 720 = 270.
  struct {
    double in, out;
  } cases[] = {{-90, 270}, {450, 90}, {-450, 270}, {1e-20, 0}, {360, 0}, {-360, 0}, {0, 0}, {359.5, 359.5}, {720.25, 0.25}};
  for (const auto& c : cases) EXPECT_NEAR(T::ValidateRotation(c.in), c.out, 1e-9) << c.in;
  // The tolerance in the loop would also accept 1e-20 returned unchanged, so this exact comparison
  // is what requires tiny angles to become a true 0.
  EXPECT_EQ(T::ValidateRotation(1e-20), 0.0);
}

TEST(TransformStatics, FilteredSize) {
  // Quarter turns swap the sides. At 45 degrees both sides are (300 + 200) * 0.7071 = 353.55,
  // which is cut to 353. The 360 case shows that the angle need not be normalised by the caller.
  struct {
    double r;
    long w, h;
  } cases[] = {{0, 300, 200}, {90, 200, 300}, {180, 300, 200}, {270, 200, 300}, {45, 353, 353}, {360, 300, 200}};
  for (const auto& c : cases) {
    // GetFilteredSize overwrites its arguments with the result, so each case starts again from the
    // source size.
    long w = 300, h = 200;
    ASSERT_FALSE(Failed(T::GetFilteredSize(&w, &h, c.r)));
    EXPECT_EQ(w, c.w) << c.r;
    EXPECT_EQ(h, c.h) << c.r;
  }
  // 30 degrees: the bounding box of the turned image.
  long w = 300, h = 200;
  T::GetFilteredSize(&w, &h, 30);
  // 259.8 + 100 = 359.8 is cut to 359, and the height below, 173.2 + 150 = 323.2, to 323.
  EXPECT_EQ(w, static_cast<long>(300 * std::cos(M_PI / 6) + 200 * 0.5));
  EXPECT_EQ(h, static_cast<long>(200 * std::cos(M_PI / 6) + 300 * 0.5));
}

TEST(TransformStatics, PointAtNinetyDegrees) {
  long x = 0, y = 0;
  // The top-left pixel moves to the top-right corner of the 200 x 300 output, whose last column is
  // 199.
  T::FilterPoint(&x, &y, 300, 200, false, 90);
  EXPECT_EQ(x, 199);
  EXPECT_EQ(y, 0);
  // Defilter also takes the size of the unturned source, 300 x 200, and not that of the output the
  // point lies in.
  T::DefilterPoint(&x, &y, 300, 200, false, 90);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Every source pixel of a 5 x 3 image lands where undoing the orientation
// brings it back, in all eight right-angle states, and Defilter returns it.
TEST(TransformStatics, EightRightAngleStatesMapPixels) {
  // Unequal sides make a mix-up of width and height show up as a wrong coordinate.
  const long w = 5, h = 3;
  for (const State& s : kRightAngles) {
    long ow = w, oh = h;
    T::GetFilteredSize(&ow, &oh, s.rotation);
    for (long Y = 0; Y < oh; ++Y) {
      for (long X = 0; X < ow; ++X) {
        long sx, sy;
        // The reference goes from output to source and FilterPoint the other way, so agreement
        // means that they are inverses. Walking the whole output reaches each source pixel once,
        // because a right-angle turn is one to one.
        RightAngleSource(s.flip, static_cast<long>(s.rotation), w, h, X, Y, &sx, &sy);
        long fx = sx, fy = sy;
        T::FilterPoint(&fx, &fy, w, h, s.flip, s.rotation);
        EXPECT_EQ(fx, X) << s.flip << " " << s.rotation;
        EXPECT_EQ(fy, Y) << s.flip << " " << s.rotation;
        long dx = X, dy = Y;
        T::DefilterPoint(&dx, &dy, w, h, s.flip, s.rotation);
        EXPECT_EQ(dx, sx);
        EXPECT_EQ(dy, sy);
      }
    }
  }
}

TEST(TransformStatics, RectanglesAtRightAnglesAndNearThem) {
  // Right and bottom are exclusive edges, so no -1 enters: at 90 degrees left = 200 - 40 = 160 and
  // right = 200 - 20 = 180. With the mirror, 10..30 first becomes 270..290 and then turns into the
  // vertical range. Angles 5e-11 and 1e-11 away from a right angle must give the same whole
  // numbers as the exact one.
  struct {
    bool flip;
    double r;
    PlavexRect in, out;
  } cases[] = {
      {false, 90, {10, 20, 30, 40}, {160, 10, 180, 30}},
      {false, 90.00000000005, {10, 20, 30, 40}, {160, 10, 180, 30}},
      {false, 180, {10, 20, 30, 40}, {270, 160, 290, 180}},
      {false, 270, {10, 20, 30, 40}, {20, 270, 40, 290}},
      {true, 0, {10, 20, 30, 40}, {270, 20, 290, 40}},
      {true, 90, {10, 20, 30, 40}, {160, 270, 180, 290}},
      {false, 1e-11, {10, 20, 30, 40}, {10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    PlavexRect r = c.in;
    T::FilterRect(&r, 300, 200, c.flip, c.r);
    EXPECT_EQ(CPlavexRect(r), CPlavexRect(c.out)) << c.flip << " " << c.r;
    // r now holds the filtered rectangle, so this is a round trip that must end at the input
    // without rounding loss.
    T::DefilterRect(&r, 300, 200, c.flip, c.r);
    EXPECT_EQ(CPlavexRect(r), CPlavexRect(c.in)) << c.flip << " " << c.r;
  }
  // Any angle: the image rectangle maps onto the whole output box.
  PlavexDblRect d = {0, 0, 300, 200};
  // In doubles nothing is truncated: the right edge stays near 359.8, where GetFilteredSize
  // reports 359.
  T::FilterRect(&d, 300, 200, false, 30);
  EXPECT_NEAR(d.left, 0, 1e-9);
  EXPECT_NEAR(d.top, 0, 1e-9);
  EXPECT_NEAR(d.right, 300 * std::cos(M_PI / 6) + 100, 1e-9);
  EXPECT_NEAR(d.bottom, 200 * std::cos(M_PI / 6) + 150, 1e-9);
}

TEST(TransformStatics, StateAlgebra) {
  // Mirroring reverses a turn made before it, so a relative filter with flip set negates the old
  // rotation before adding its own: 90 then (true, 30) gives -90 + 30 = -60, that is 300. Two
  // flips cancel. The last case is absolute and simply replaces the state.
  struct {
    bool flip;
    double rot;
    bool fFlip;
    double fRot;
    bool relative;
    bool outFlip;
    double outRot;
  } compose[] = {
      {false, 90, false, 90, true, false, 180},  {false, 90, true, 30, true, true, 300},
      {true, 10, true, 10, true, false, 0},      {true, 10, false, 350, true, true, 0},
      {false, 90, true, 45, false, true, 45},
  };
  for (const auto& c : compose) {
    bool f = c.flip;
    double r = c.rot;
    // The state is updated in place, so f and r start as the source's orientation and end as the
    // composed one.
    T::DoStateTransform(&f, &r, c.fFlip, c.fRot, c.relative);
    EXPECT_EQ(f, c.outFlip);
    EXPECT_NEAR(r, c.outRot, 1e-9);
  }
  // An absolute filter turns a source by what separates its state from the
  // filter's: applying that relative turn reaches the filter's state.
  for (const State& src : kRightAngles) {
    for (const State& target : kRightAngles) {
      bool f = src.flip;
      double r = src.rotation;
      // f and r go in as the source's state and come out as the turn still needed. From (false,
      // 90) to (true, 90) that is (true, 180), since -90 + 180 = 90.
      T::GetRelativeTransform(&f, &r, target.flip, target.rotation, false);
      bool sf = src.flip;
      double sr = src.rotation;
      T::DoStateTransform(&sf, &sr, f, r, true);
      EXPECT_EQ(sf, target.flip);
      EXPECT_NEAR(sr, target.rotation, 1e-9);
    }
  }
}

// ---------------------------------------------------------------------------
// Filter settings

TEST(TransformSettings, SettersAndPassThrough) {
  IPlavexManager* manager = zrtest::MakeManager(256);
  ASSERT_NE(manager, nullptr);
  {
    // The inner scope makes sure the filter is destroyed before the manager is released at the end
    // of the test.
    T f(manager);
    IPlavexImage* image = zrtest::MakeImage(manager, 9, 7, plavex::kCsRgb8, Pattern);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dest(&f))));
    // A new filter shows its source's own tiles.
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_FALSE(Failed(Src(&f)->LockTile(&a, 0L, 0L, nullptr)));
    ASSERT_FALSE(Failed(image->LockTile(&b, 0L, 0L, nullptr)));
    // Equal addresses prove that the filter handed out the image's own tile and not a copy with
    // equal pixels.
    EXPECT_EQ(a, b);
    Src(&f)->UnlockTile(0L, 0L);
    image->UnlockTile(0L, 0L);

    // Pass-through exactly while not flipped and within 1e-10 of 0 (mod 360),
    // whatever the relative flag.
    auto passesThrough = [&]() {
      // Only the addresses are compared, after both locks are given back, so the pointers must not
      // be read through here.
      void* p = nullptr;
      void* q = nullptr;
      Src(&f)->LockTile(&p, 0L, 0L, nullptr);
      image->LockTile(&q, 0L, 0L, nullptr);
      Src(&f)->UnlockTile(0L, 0L);
      image->UnlockTile(0L, 0L);
      return p == q;
    };
    ASSERT_FALSE(Failed(f.SetTransform(false, 360, true, false)));
    // An exact comparison: the stored rotation has to be 0 itself, not 360 or something close to
    // it.
    EXPECT_EQ(f.GetFilterRotation(), 0.0);
    EXPECT_TRUE(passesThrough());
    // The tolerance is tested from both sides: 359.99999999995 is 5e-11 short of a full turn and
    // passes, while 359.9999999 is 1e-7 short and does not. A flip prevents pass-through even
    // without rotation.
    struct {
      bool flip;
      double rotation;
      bool relative;
      bool passes;
    } cases[] = {{false, 1e-11, true, true},  {false, 359.99999999995, true, true}, {false, 1e-9, true, false},
                 {false, 359.9999999, true, false}, {true, 0, true, false}, {false, 0, false, true},
                 {false, 90, true, false}};
    for (const auto& c : cases) {
      f.SetTransform(c.flip, c.rotation, c.relative, false);
      EXPECT_EQ(passesThrough(), c.passes) << c.flip << " " << c.rotation;
    }
    // Starts as true so that the false expected from GetRelativeTransform further down can only
    // come from a write.
    bool flip = true;
    double rot = 0;
    f.SetTransform(false, 0, true, false);
    // Each call composes with the current settings, so two horizontal flips cancel out.
    f.FlipHorz(false);
    f.FlipHorz(false);
    EXPECT_FALSE(f.GetFilterFlip());
    EXPECT_EQ(f.GetFilterRotation(), 0.0);
    // A vertical flip is stored as a horizontal flip plus a half turn: the turn reverses both axes
    // and the flip has already reversed x, which leaves only y reversed.
    f.FlipVert(false);
    EXPECT_TRUE(f.GetFilterFlip());
    EXPECT_EQ(f.GetFilterRotation(), 180.0);
    f.SetTransform(false, 0, true, false);
    // Counterclockwise turns are subtracted and then normalised: 0 - 90 becomes 270.
    f.RotateCCW(90, false);
    EXPECT_EQ(f.GetFilterRotation(), 270.0);
    f.GetRelativeTransform(&flip, &rot);
    EXPECT_FALSE(flip);
    EXPECT_EQ(rot, 270.0);
    // An angle that is not finite is refused before anything is stored, so the rotation checked
    // below is still the 270 set earlier.
    EXPECT_EQ(zrtest::ErrorCode(f.SetTransform(false, NAN, true, false)), kPlavexErrParameter);
    EXPECT_EQ(zrtest::ErrorCode(f.RotateCW(INFINITY, false)), kPlavexErrParameter);
    EXPECT_EQ(f.GetFilterRotation(), 270.0);
    image->Destroy();
  }
  manager->Release();
}

TEST(TransformSettings, NotificationsCarryOldAndNewOrientation) {
  IPlavexManager* manager = zrtest::MakeManager(256);
  ASSERT_NE(manager, nullptr);
  {
    T f(manager);
    zrtest::ChangeRecorder rec;
    // The recorder sits downstream of the filter and collects what the filter sends to its own
    // destinations.
    ASSERT_FALSE(Failed(PlavexDataConnect(Src(&f), &rec)));
    // Without a source nothing is sent.
    f.SetTransform(false, 90, true, true);
    EXPECT_TRUE(rec.entries.empty());
    // Puts the filter back to no turn, so that the first recorded change starts from (false, 0).
    f.SetTransform(false, 0, true, false);

    IPlavexImage* image = zrtest::MakeImage(manager, 30, 20, plavex::kCsRgb8, Pattern);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dest(&f))));
    // Connected to a 30 x 20 image, the change is announced with both orientations and both output
    // sizes; the quarter turn makes 20 x 30 of it.
    ASSERT_FALSE(Failed(f.SetTransform(true, 90, true, true)));
    ASSERT_EQ(rec.entries.size(), 1u);
    const auto& x = rec.entries[0].xform;
    // Code 4 goes with a change of orientation; code 1, used further down, goes with a change of
    // size.
    EXPECT_EQ(rec.entries[0].code, 4);
    EXPECT_FALSE(x.oldFlip);
    EXPECT_EQ(x.oldRotation, 0.0);
    EXPECT_TRUE(x.newFlip);
    EXPECT_EQ(x.newRotation, 90.0);
    EXPECT_EQ(x.oldWidth, 30);
    EXPECT_EQ(x.oldHeight, 20);
    EXPECT_EQ(x.newWidth, 20);
    EXPECT_EQ(x.newHeight, 30);
    // Unchanged settings send nothing; 360 is not the stored 0 but stores 0.
    f.SetTransform(true, 90, true, true);
    EXPECT_EQ(rec.entries.size(), 1u);

    // A size change of the source is forwarded in output terms.
    image->SetSize(40, 10);
    // Sizes here are those of the source. The filter stands at 90 degrees, so its destinations
    // must see 20 x 30 turning into 10 x 40.
    IPlavexDataDestination::ChangeSize change = {30, 20, 40, 10};
    ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 1, &change)));
    // An exact count of 2 also rules out an extra notification from SetSize itself, which is why
    // the test sends the change by hand.
    ASSERT_EQ(rec.entries.size(), 2u);
    EXPECT_EQ(rec.entries[1].size.oldWidth, 20);
    EXPECT_EQ(rec.entries[1].size.oldHeight, 30);
    EXPECT_EQ(rec.entries[1].size.newWidth, 10);
    EXPECT_EQ(rec.entries[1].size.newHeight, 40);
    // A turn of the source is forwarded composed with the filter's settings.
    IPlavexDataDestination::ChangeTransform turn = {false, 0, false, 90, 40, 10, 10, 40};
    // The source goes from 0 to 90 degrees under a (true, 90) filter. The old output state is
    // (true, 90); the new one is (true, 0), because the flip negates the source's 90 before the
    // filter's 90 is added. The sizes swap as well, from 10 x 40 to 40 x 10.
    ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 4, &turn)));
    ASSERT_EQ(rec.entries.size(), 3u);
    const auto& t = rec.entries[2].xform;
    EXPECT_EQ(rec.entries[2].code, 4);
    EXPECT_TRUE(t.oldFlip);
    EXPECT_EQ(t.oldRotation, 90.0);
    EXPECT_TRUE(t.newFlip);
    EXPECT_EQ(t.newRotation, 0.0);
    EXPECT_EQ(t.oldWidth, 10);
    EXPECT_EQ(t.oldHeight, 40);
    EXPECT_EQ(t.newWidth, 40);
    EXPECT_EQ(t.newHeight, 10);
    // The filter is detached from the image before the image is destroyed.
    PlavexDataDisconnect(image, Dest(&f));
    image->Destroy();
  }
  manager->Release();
}

// ---------------------------------------------------------------------------
// Pixels

class TransformPixels : public DisplayTest {
 protected:
  // Output of the filter in the given state, read in shuffled tile order,
  // against the reference of the state.
  void CheckState(IPlavexImage* src, long w, long h, const State& s, bool anyAngle, unsigned seed,
                  long colorSpace = plavex::kCsRgb8) {
    // Pixels are compared as whole bytes, so this helper suits colour spaces of 8 bits per pixel
    // and multiples of it. Packed ones have their own test.
    const long bytes = IPlavexDataSource::GetBitsPerPixel(colorSpace) / 8;
    T f(manager);
    // A failed ASSERT leaves only this helper; the loop in the calling test goes on with the next
    // state.
    ASSERT_FALSE(Failed(PlavexDataConnect(src, Dest(&f))));
    ASSERT_FALSE(Failed(f.SetTransform(s.flip, s.rotation, true, false)));
    long ow = 0, oh = 0;
    ASSERT_FALSE(Failed(Src(&f)->GetSize(&ow, &oh)));
    long rb = 0;
    // rb receives the row length of the output. It differs from the source's srb as soon as the
    // turn changes the width, so the two must not be interchanged.
    std::vector<uint8_t> out = zrtest::ReadImageShuffled(Src(&f), seed, &rb);
    ASSERT_FALSE(out.empty());
    std::vector<uint8_t> in = zrtest::ReadImageShuffled(src, 1, nullptr);
    const long srb = IPlavexDataSource::GetAlignedRowBytes(w, colorSpace);
    long zeros = 0;
    for (long Y = 0; Y < oh; ++Y) {
      for (long X = 0; X < ow; ++X) {
        long sx, sy;
        if (anyAngle) {
          AnyAngleSource(s.flip, s.rotation, w, h, X, Y, &sx, &sy);
        } else {
          RightAngleSource(s.flip, static_cast<long>(s.rotation), w, h, X, Y, &sx, &sy);
        }
        const uint8_t* o = &out[Y * rb + X * bytes];
        // At a slanted angle the output box has corners that no source pixel covers, and those
        // must be zero in each byte. Right angles do not get here.
        if (sx < 0 || sx >= w || sy < 0 || sy >= h) {
          ++zeros;
          for (long b = 0; b < bytes; ++b) ASSERT_EQ(o[b], 0) << X << "," << Y;
          continue;
        }
        const uint8_t* i = &in[sy * srb + sx * bytes];
        ASSERT_EQ(std::memcmp(o, i, bytes), 0) << s.flip << " " << s.rotation << " at " << X << "," << Y;
      }
    }
    // Guards the test itself: if no outside pixel had turned up, the zero check above would not
    // have been exercised.
    if (anyAngle) {
      EXPECT_GT(zeros, 0);
    }
    PlavexDataDisconnect(src, Dest(&f));
  }
};

TEST_P(TransformPixels, EightRightAngleStates) {
  // With unequal sides the output is 23 x 37 at 90 and 270 degrees, so a swapped row length or
  // size cannot go unnoticed.
  const long w = 37, h = 23;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  unsigned seed = 3;
  for (const State& s : kRightAngles) CheckState(src, w, h, s, false, seed++);
}

TEST_P(TransformPixels, AnyAngleSamplesNearestAndZeroesOutside) {
  const long w = 37, h = 23;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  // 30, 123, 200 and 300.5 lie in the four quadrants, so sine and cosine occur with each
  // combination of signs.
  const State states[] = {{false, 30}, {true, 30}, {false, 123}, {false, 200}, {true, 300.5}};
  unsigned seed = 11;
  for (const State& s : states) CheckState(src, w, h, s, true, seed++);
  // Six-byte pixels: every byte of an outside pixel is zero.
  IPlavexImage* wide = Image(w, h, plavex::kCsRgb16, [](long x, long y, uint8_t* px) {
    // The second three bytes use swapped coordinates, so they differ from the first three over
    // most of the image, and like them they are not zero.
    Pattern(x, y, px);
    Pattern(y, x, px + 3);
  });
  ASSERT_NE(wide, nullptr);
  CheckState(wide, w, h, {false, 30}, true, 21, plavex::kCsRgb16);
  CheckState(wide, w, h, {true, 270}, false, 22, plavex::kCsRgb16);
}

// Packed pixels (1 and 4 bits) turn like whole ones.
TEST_P(TransformPixels, PackedPixels) {
  const long w = 29, h = 17;
  for (long cs : {plavex::kCsBilevel, plavex::kCsPacked4}) {
    const long bits = IPlavexDataSource::GetBitsPerPixel(cs);
    // The remainder is taken before the OR, which sets the lowest bit and keeps source values
    // apart from the zero outside. With 4 bits, pixel (1, 0) gives 6 | 1 = 7 and (2, 0) gives 4 |
    // 1 = 5. With 1 bit each source pixel is 1.
    auto value = [bits](long x, long y) { return long(1 + (x * 5 + y * 3) % 7) % (1L << bits) | 1; };
    IPlavexImage* src = Image(w, h, cs, [&](long x, long y, uint8_t* px) { px[0] = uint8_t(value(x, y)); });
    ASSERT_NE(src, nullptr);
    const State states[] = {{false, 0},  {false, 90}, {false, 180}, {false, 270}, {true, 0},
                            {true, 90},  {true, 180}, {true, 270},  {false, 30},  {true, 200}};
    for (const State& s : states) {
      // The remainder is exact for multiples of 90, so comparing it with 0 reliably picks the
      // reference function.
      const bool any = std::fmod(s.rotation, 90.0) != 0.0;
      T f(manager);
      PlavexDataConnect(src, Dest(&f));
      f.SetTransform(s.flip, s.rotation, true, false);
      long ow = 0, oh = 0, rb = 0;
      Src(&f)->GetSize(&ow, &oh);
      std::vector<uint8_t> out = zrtest::ReadImageShuffled(Src(&f), 8, &rb);
      ASSERT_FALSE(out.empty());
      for (long Y = 0; Y < oh; ++Y) {
        for (long X = 0; X < ow; ++X) {
          long sx, sy;
          if (any) {
            AnyAngleSource(s.flip, s.rotation, w, h, X, Y, &sx, &sy);
          } else {
            RightAngleSource(s.flip, long(s.rotation), w, h, X, Y, &sx, &sy);
          }
          const long bit = X * bits;
          // The leftmost pixel sits in the highest bits of a byte. With 4 bits, X = 3 starts at
          // bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. With 1 bit, X = 10 is in byte 1
          // with shift 5.
          const long v = (out[Y * rb + (bit >> 3)] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
          const long expect = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? value(sx, sy) : 0;
          ASSERT_EQ(v, expect) << bits << "-bit " << s.flip << " " << s.rotation << " at " << X << "," << Y;
        }
      }
      PlavexDataDisconnect(src, Dest(&f));
    }
  }
}

// Two relative filters in a row turn the pixels as one filter whose
// settings are their composition, and report that orientation.
TEST_P(TransformPixels, ChainComposesThroughDoStateTransform) {
  const long w = 19, h = 11;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  for (const State& a : kRightAngles) {
    for (const State& b : kRightAngles) {
      // Locals are destroyed in reverse order, so fb goes before fa, the source it reads from.
      T fa(manager), fb(manager), single(manager);
      ASSERT_FALSE(Failed(PlavexDataConnect(src, Dest(&fa))));
      ASSERT_FALSE(Failed(PlavexDataConnect(Src(&fa), Dest(&fb))));
      fa.SetTransform(a.flip, a.rotation, true, false);
      fb.SetTransform(b.flip, b.rotation, true, false);
      bool flip = a.flip;
      double rot = a.rotation;
      // The order matters: a is the state and b is applied to it. (false, 90) followed by (true,
      // 90) gives (true, 0), whereas the reverse order gives (true, 180).
      T::DoStateTransform(&flip, &rot, b.flip, b.rotation, true);
      ASSERT_FALSE(Failed(PlavexDataConnect(src, Dest(&single))));
      single.SetTransform(flip, rot, true, false);

      bool cf = false;
      double cr = 0;
      // The source side of fb reports the orientation of the whole chain, not just the settings of
      // fb.
      ASSERT_FALSE(Failed(Src(&fb)->GetTransform(&cf, &cr)));
      EXPECT_EQ(cf, flip);
      EXPECT_NEAR(cr, rot, 1e-9);
      // Different seeds on the two sides also require the result not to depend on the order in
      // which tiles are read.
      EXPECT_EQ(zrtest::ReadImageShuffled(Src(&fb), 5, nullptr), zrtest::ReadImageShuffled(Src(&single), 6, nullptr))
          << a.flip << a.rotation << " then " << b.flip << b.rotation;
    }
  }
}

// An absolute filter sets the output orientation and turns the pixels by
// what separates the source's orientation from it.
TEST_P(TransformPixels, AbsoluteFilterTurnsByTheDifference) {
  const long w = 21, h = 13;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  // This changes the orientation the image reports, not the pattern in it, which is why an
  // unturned image with the same pattern can serve as the reference below.
  ASSERT_FALSE(Failed(src->SetTransform(false, 90, false)));
  T f(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(src, Dest(&f))));
  f.SetTransform(true, 90, false, false);
  bool flip = false;
  double rot = 0;
  Src(&f)->GetTransform(&flip, &rot);
  EXPECT_TRUE(flip);
  EXPECT_EQ(rot, 90.0);
  // The relative turn is (true, 180).
  T g(manager);
  IPlavexImage* plain = Image(w, h, plavex::kCsRgb8, Pattern);
  PlavexDataConnect(plain, Dest(&g));
  // Mirroring turns the source's 90 into -90, and -90 + 180 = 90 reaches the filter's (true, 90).
  g.SetTransform(true, 180, true, false);
  EXPECT_EQ(zrtest::ReadImageShuffled(Src(&f), 2, nullptr), zrtest::ReadImageShuffled(Src(&g), 3, nullptr));
  PlavexDataDisconnect(src, Dest(&f));
  PlavexDataDisconnect(plain, Dest(&g));
}

// The same for a mirrored source: an absolute (false, 90) filter on a
// source in state (true, 90) turns the pixels by (true, 180).
TEST_P(TransformPixels, AbsoluteFilterOnAMirroredSource) {
  const long w = 21, h = 13;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  ASSERT_FALSE(Failed(src->SetTransform(true, 90, false)));
  T f(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(src, Dest(&f))));
  f.SetTransform(false, 90, false, false);
  bool flip = false;
  double rot = 0;
  // With no source list passed in, the turn is worked out from the connected source: its flip has
  // to be undone, and -90 + 180 = 90 gives the half turn.
  ASSERT_FALSE(Failed(f.GetRelativeTransform(&flip, &rot, nullptr, 0)));
  EXPECT_TRUE(flip);
  EXPECT_EQ(rot, 180.0);
  // flip and rot still hold (true, 180) from the call above, so both must be overwritten for the
  // checks to pass.
  Src(&f)->GetTransform(&flip, &rot);
  EXPECT_FALSE(flip);
  EXPECT_EQ(rot, 90.0);
  T g(manager);
  IPlavexImage* plain = Image(w, h, plavex::kCsRgb8, Pattern);
  PlavexDataConnect(plain, Dest(&g));
  g.SetTransform(true, 180, true, false);
  EXPECT_EQ(zrtest::ReadImageShuffled(Src(&f), 2, nullptr), zrtest::ReadImageShuffled(Src(&g), 3, nullptr));
  PlavexDataDisconnect(src, Dest(&f));
  PlavexDataDisconnect(plain, Dest(&g));
}

// Eager processing gives the same pixels as tiles pulled on demand.
TEST_P(TransformPixels, EagerProcessingMatchesOnDemandTiles) {
  IPlavexImage* src = Image(45, 30, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  T f(manager);
  PlavexDataConnect(src, Dest(&f));
  // A mirrored, slanted turn takes both paths through resampling and zero filling, not just
  // through copying tiles.
  f.SetTransform(true, 33, true, false);
  IPlavexImage* dst = nullptr;
  ASSERT_FALSE(Failed(manager->CreateImage(&dst, IPlavexImage::kUsagePlain)));
  images.push_back(dst);
  const IPlavexDataSource* list[1] = {src};
  // Process is given its source as a list and writes the whole result into dst, while the
  // comparison below pulls the same output tile by tile from the connected filter.
  ASSERT_FALSE(Failed(f.Process(list, 1, dst)));
  EXPECT_EQ(zrtest::ReadImageShuffled(dst, 0, nullptr), zrtest::ReadImageShuffled(Src(&f), 4, nullptr));
  PlavexDataDisconnect(src, Dest(&f));
}

// Runs each TEST_P above once per tile size. The expected pixels do not mention tiles, so results
// must be the same for all sizes.
INSTANTIATE_TEST_SUITE_P(Tiles, TransformPixels, ZR_DISPLAY_TILE_SIZES);

// Any angle in each quadrant, mirrored or not: a point lands where rotating
// it about the origin and moving the turned image's bounding box to (0, 0)
// puts it, and Defilter brings it back.
TEST(TransformStatics, AnyAngleInEveryQuadrantShiftsTheBoxToTheOrigin) {
  const double w = 300, h = 200;
  // One angle per quadrant, plus one just below a full turn, where the sine is small and negative.
  const double angles[] = {30, 120, 210, 300, 359.5};
  const double points[][2] = {{0, 0}, {300, 200}, {17.25, 150.5}, {299, 3}};
  for (double r : angles) {
    for (bool flip : {false, true}) {
      const double c = std::cos(r * M_PI / 180), s = std::sin(r * M_PI / 180);
      const double cx[4] = {0, w, 0, w}, cy[4] = {0, 0, h, h};
      double minX = 1e300, minY = 1e300;
      for (int i = 0; i < 4; ++i) {
        minX = std::fmin(minX, cx[i] * c - cy[i] * s);
        minY = std::fmin(minY, cx[i] * s + cy[i] * c);
      }
      for (const auto& p : points) {
        const double x = flip ? w - p[0] : p[0], y = p[1];
        // A rectangle without area stands for a point, which lets fractional coordinates go
        // through the double version of FilterRect.
        PlavexDblRect d = {p[0], p[1], p[0], p[1]};
        T::FilterRect(&d, 300, 200, flip, r);
        // For (0, 0) at 30 degrees without a flip, minX is -100 and minY is 0, so the point lands
        // at (100, 0).
        EXPECT_NEAR(d.left, x * c - y * s - minX, 1e-9) << r << " " << flip;
        EXPECT_NEAR(d.top, x * s + y * c - minY, 1e-9) << r << " " << flip;
        T::DefilterRect(&d, 300, 200, flip, r);
        EXPECT_NEAR(d.left, p[0], 1e-9) << r << " " << flip;
        EXPECT_NEAR(d.top, p[1], 1e-9) << r << " " << flip;
      }
    }
  }
}
