// Flip and rotate filter: mirrors its first source left to right and rotates
// it clockwise by any angle in degrees. Right angles stream source pixels in
// the rotated order; any other angle maps every output pixel back to the
// source (nearest neighbour) and writes zero where it falls outside.
//
// An orientation (flip, rotation) means: mirror about the image's own width
// when flip is set, rotate clockwise (y grows downwards) about the origin,
// then shift the bounding box to (0, 0). The statics map sizes, points and
// rectangles through an orientation and compose orientations; w and h are
// always the size of the image before the transform.
//
// A relative filter turns the image by its own settings on top of the
// source's orientation; an absolute one sets the output orientation to its
// settings and turns the pixels by whatever separates the source from them.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterTransform : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('x', 'f', 'r', 'm') };

  explicit CPlavexFilterTransform(IPlavexManager* manager);

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;

  // Setters. Each stores the new settings, marks the cache stale and
  // recomputes pass-through; with notify set, the filter enabled and a
  // source connected it sends notification 4 with the old and new output
  // orientation and size. A rotation that is not a finite number is refused
  // (code 1014).
  IPlavexError* SetTransform(bool flip, double rotation, bool relative, bool notify);
  IPlavexError* FlipHorz(bool notify);
  IPlavexError* FlipVert(bool notify);
  IPlavexError* RotateCW(double degrees, bool notify);
  IPlavexError* RotateCCW(double degrees, bool notify);

  bool GetFilterFlip() const { return m_bFlip; }
  double GetFilterRotation() const { return m_dRotation; }
  bool IsRelative() const { return m_bRelative; }

  // The statics applied with the filter's own settings.
  IPlavexError* DoStateTransform(bool* flip, double* rotation) const;
  IPlavexError* GetRelativeTransform(bool* flip, double* rotation) const;
  // The transform to apply to the first source (the given list when there
  // is one, else the filter's own) to reach the filter's output.
  IPlavexError* GetRelativeTransform(bool* flip, double* rotation, const IPlavexDataSource** sources,
                                     long count) const;

  // Composes a state with a filter's settings.
  static IPlavexError* ZR_STDCALL DoStateTransform(bool* flip, double* rotation, bool filterFlip,
                                                   double filterRotation, bool relative);
  // The transform that a filter with these settings applies to a source in
  // state (flip, rotation); the result replaces the state.
  static IPlavexError* ZR_STDCALL GetRelativeTransform(bool* flip, double* rotation, bool filterFlip,
                                                       double filterRotation, bool relative);

  static IPlavexError* ZR_STDCALL FilterPoint(long* x, long* y, long w, long h, bool flip, double rotation);
  static IPlavexError* ZR_STDCALL FilterPoint(double* x, double* y, long w, long h, bool flip, double rotation);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexRect* rect, long w, long h, bool flip, double rotation);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexDblRect* rect, long w, long h, bool flip, double rotation);
  static IPlavexError* ZR_STDCALL DefilterPoint(long* x, long* y, long w, long h, bool flip, double rotation);
  static IPlavexError* ZR_STDCALL DefilterPoint(double* x, double* y, long w, long h, bool flip,
                                                double rotation);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexRect* rect, long w, long h, bool flip, double rotation);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexDblRect* rect, long w, long h, bool flip,
                                               double rotation);

  // Rotation normalised into [0, 360).
  static double ZR_STDCALL ValidateRotation(double rotation);
  // Size of a w x h image after rotating it (the rotated bounding box).
  static IPlavexError* ZR_STDCALL GetFilteredSize(long* w, long* h, double rotation);

 protected:
  IPlavexError* GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                long* height) const override;
  IPlavexError* GetFilteredTransform(const IPlavexDataSource** sources, long count, bool* flip,
                                     double* rotation) const override;
  IPlavexError* FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) override;
  IPlavexError* FilterTransform(const IPlavexDataSource* source,
                                IPlavexDataDestination::ChangeTransform* change) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  // Stores new settings around the notification protocol of every setter.
  IPlavexError* Apply(bool flip, double rotation, bool relative, bool notify);
  // Reads the output orientation and size for the filter's own sources.
  IPlavexError* ReadOutput(bool* flip, double* rotation, long* width, long* height) const;
  // The sources to use: the given list when there is one, else the filter's.
  void PickSources(const IPlavexDataSource*** sources, long* count) const;
  // Shared body of the eight mapping slots.
  template <typename T, typename F>
  IPlavexError* MapThrough(T* value, const IPlavexDataSource** sources, long count, F map) const;

  bool m_bFlip;
  double m_dRotation;
  bool m_bRelative;
};
