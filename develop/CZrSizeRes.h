// Output geometry settings: which part of the image is developed and how
// large the result is, and the orientation (mirror, then clockwise rotation).
// The numbers live in an exchangeable size policy that keeps them consistent;
// the geometry it holds is in the oriented frame. A top-level settings
// record, version 5, 259 bytes.
#pragma once
#include <cstdint>

#include "develop/CHeuristic.h"
#include "develop/CZrRect.h"
#include "develop/IZrState.h"

// Owns its policy through a raw pointer, so copies are deep and the destructor deletes it.
// Mutators pass through to the policy; the orientation fields change with it, except where
// SetRotation is told not to apply.
class CZrSizeRes : public IZrState {
 public:
  enum { kVersion = 5, kSize = 259 };
  // Set by SetHeuristic: the first when a policy could not be created, the second for a code it
  // does not know.
  enum { kErrorNoMemory = 31000, kErrorUnknownPolicy = 31001 };

  // Starts with the lock-crop policy, no mirror and no rotation.
  CZrSizeRes();
  // Geometry of an image whose extent is taken as 2 × width by 2 × height.
  CZrSizeRes(uint32_t width, uint32_t height, const CZrRect* crop, double resolution);
  // Deep copy: the two objects share no policy afterwards.
  CZrSizeRes(const CZrSizeRes& source);
  CZrSizeRes& operator=(const CZrSizeRes& source) {
    Assign(source);
    return *this;
  }
  // Replaces the policy and copies orientation, error, read version and option. Pointers obtained
  // from the old policy become invalid.
  void Assign(const CZrSizeRes& source);

  int32_t Write(uint8_t* buffer, int32_t size) override;                                    // 1
  // Loads nothing and returns 0, because a record can be adapted just with the image extent at
  // hand; ReadSettings takes that extent.
  int32_t Read(const uint8_t*, int32_t) override { return 0; }                              // 2
  const uint8_t* GetStateID() const override;                                               // 3
  static const uint8_t* StateId();
  // The code is kept until the next SetHeuristic or ReadSettings, which overwrite it, or until
  // Assign copies another.
  virtual void SetLastError(int32_t code) { m_lastError = code; }                           // 4
  virtual int32_t GetLastError() const { return m_lastError; }                              // 5
  // Lengths are converted from inches. Units 1 to 5 are known, and another unit gives 0.
  virtual double LengthToUnit(ZrMeasure length, int32_t unit) const;                        // 6
  // Unit 0 returns the stored value and unit 1 the value per centimetre; others give 0.
  virtual double ResolutionToUnit(ZrMeasure resolution, int32_t unit) const;                // 7
  virtual void LengthFromUnit(ZrMeasure* out, double value, int32_t unit) const;            // 8
  virtual void ResolutionFromUnit(ZrMeasure* out, double value, int32_t unit) const;        // 9
  // This and the following setters return the policy's result, or 1 when there is no policy.
  virtual int32_t KeepPreviousCrop();                                                       // 10
  virtual int32_t SetCrop(const ZrDoubleRect* rect, uint32_t flags);                        // 11
  virtual int32_t SetCrop(double left, double top, double right, double bottom, uint32_t flags);      // 12
  virtual int32_t SetCropRect(const ZrDoubleRect* rect, uint32_t flags);                    // 13
  virtual int32_t SetCropRect(double left, double top, double right, double bottom, uint32_t flags);  // 14
  virtual int32_t SetCropSize(double w, double h, uint32_t flags);                          // 15
  virtual int32_t MoveCrop(double x, double y);                                             // 16
  virtual int32_t SetBounds(const ZrDoubleRect* rect);                                      // 17
  virtual int32_t SetBoundsSize(double w, double h);                                        // 18
  // The print and output size setters also call NotifyChanged, which sets the output-in-pixels
  // flag anew; the other setters here do not.
  virtual int32_t SetPrintWidth(const ZrMeasure* v);                                        // 19
  virtual int32_t SetPrintHeight(const ZrMeasure* v);                                       // 20
  virtual int32_t SetSampling(const ZrMeasure* v);                                          // 21
  virtual int32_t SetMinSampling(const ZrMeasure* v);                                       // 22
  virtual int32_t SetMaxSampling(const ZrMeasure* v);                                       // 23
  // With keepPixels nonzero the policy treats the output as given in pixels during this one
  // change; its previous setting returns afterwards.
  virtual int32_t SetResolution(const ZrMeasure* resolution, uint32_t keepPixels);          // 24
  virtual int32_t SetScale(double v);                                                       // 25
  virtual int32_t SetOutputWidth(double v);                                                 // 26
  virtual int32_t SetOutputHeight(double v);                                                // 27
  virtual int32_t SetOutputPixelCount(double v);                                            // 28
  // Tests a width without setting it; the result is 1 when there is no policy.
  virtual int32_t IsOutputWidthOutOfRange(double w);                                        // 29
  virtual int32_t IsOutputHeightOutOfRange(double h);                                       // 30
  // The four orientation steps keep the rotation within 0 to 359 and move the policy's geometry
  // along. Both flips toggle the mirror state.
  virtual void MirrorHorizontal();                                                          // 31
  virtual void MirrorVertical();                                                            // 32
  virtual void RotateClockwise();                                                           // 33
  virtual void RotateCounterClockwise();                                                    // 34
  virtual double GetMinScale() const;                                                       // 35
  virtual double GetMaxScale() const;                                                       // 36
  // Getters with an out parameter fill it and return the same pointer, so a call can be nested in
  // an expression.
  virtual ZrDoubleRect* GetCropRect(ZrDoubleRect* out) const;                               // 37
  virtual ZrDoubleRect* GetBoundsRect(ZrDoubleRect* out) const;                             // 38
  virtual ZrDoubleRect* GetImageRect(ZrDoubleRect* out) const;                              // 39
  virtual double GetImageWidth() const;                                                     // 40
  virtual double GetImageHeight() const;                                                    // 41
  virtual ZrMeasure* GetPrintWidth(ZrMeasure* out) const;                                   // 42
  virtual ZrMeasure* GetPrintHeight(ZrMeasure* out) const;                                  // 43
  // Points into the policy; copy the value if it has to outlive a change of policy.
  virtual const ZrMeasure* GetSampling() const;                                             // 44
  virtual const ZrMeasure* GetMinSampling() const;                                          // 45
  virtual const ZrMeasure* GetMaxSampling() const;                                          // 46
  virtual const ZrMeasure* GetResolution() const;                                           // 47
  virtual double GetScale() const;                                                          // 48
  // Whole pixels, at least 1, although the policy keeps a fraction.
  virtual double GetOutputWidth() const;                                                    // 49
  virtual double GetOutputHeight() const;                                                   // 50
  virtual double GetOutputPixelCount() const;                                               // 51
  virtual int32_t GetCropSize(double* w, double* h) const;                                  // 52
  // The crop size rounded down to whole pixels, without the minimum of 1 that GetCropPixelRect
  // applies.
  virtual int32_t GetCropPixels(int32_t* w, int32_t* h) const;                              // 53
  virtual int32_t GetBoundsSize(double* w, double* h) const;                                // 54
  // Resets the change bits except the one for the limits.
  virtual void ClearChanges();                                                              // 55
  // The change queries test bits in the policy's flags. A query for a group uses the union of its
  // parts: 0x7 is origin 0x1, width 0x2 and height 0x4.
  virtual int32_t CropChanged() const { return Bits(0x7); }                                 // 56
  virtual int32_t CropOriginChanged() const { return Bits(0x1); }                           // 57
  virtual int32_t CropWidthChanged() const { return Bits(0x2); }                            // 58
  virtual int32_t CropHeightChanged() const { return Bits(0x4); }                           // 59
  virtual int32_t CropSizeChanged() const { return Bits(0x6); }                             // 60
  virtual int32_t PrintWidthChanged() const { return Bits(0x8); }                           // 61
  virtual int32_t PrintHeightChanged() const { return Bits(0x10); }                         // 62
  // Width 0x8 and height 0x10 together.
  virtual int32_t PrintSizeChanged() const { return Bits(0x18); }                           // 63
  virtual int32_t SamplingChanged() const { return Bits(0x20); }                            // 64
  virtual int32_t ResolutionChanged() const { return Bits(0x40); }                          // 65
  virtual int32_t ScaleChanged() const { return Bits(0x80); }                               // 66
  virtual int32_t LimitsChanged() const { return Bits(0x100); }                             // 67
  virtual int32_t OutputWidthChanged() const { return Bits(0x200); }                        // 68
  virtual int32_t OutputHeightChanged() const { return Bits(0x400); }                       // 69
  // Width 0x200 and height 0x400 together.
  virtual int32_t OutputSizeChanged() const { return Bits(0x600); }                         // 70
  virtual int32_t PixelCountChanged() const { return Bits(0x800); }                         // 71
  // What may be edited depends on the policy kind, so ask again after SetHeuristic.
  virtual int32_t CanEditCrop() const;                                                      // 72
  virtual int32_t CanEditCropOrigin() const;                                                // 73
  virtual int32_t CanEditCropWidth() const;                                                 // 74
  virtual int32_t CanEditCropHeight() const;                                                // 75
  virtual int32_t CanEditCropSize() const;                                                  // 76
  virtual int32_t CanEditPrintWidth() const;                                                // 77
  virtual int32_t CanEditPrintHeight() const;                                               // 78
  virtual int32_t CanEditPrintSize() const;                                                 // 79
  virtual int32_t CanEditSampling() const;                                                  // 80
  virtual int32_t CanEditResolution() const;                                                // 81
  virtual int32_t CanEditScale() const;                                                     // 82
  virtual int32_t CanEditOutputWidth() const;                                               // 83
  virtual int32_t CanEditOutputHeight() const;                                              // 84
  virtual int32_t CanEditOutputSize() const;                                                // 85
  virtual int32_t CanEditPixelCount() const;                                                // 86
  virtual int32_t CanEditLimits() const;                                                    // 87
  // Covers the twelve change bits, the one for the limits included.
  virtual int32_t AnyChanged() const { return Bits(0xFFF); }                                // 88
  // Turns the geometry back as well, because apply is 1.
  virtual void ResetRotation() { SetRotation(0, 0, 1); }                                    // 89
  // Sets an absolute orientation, not a relative turn. Degrees may be negative or above 359, -90
  // meaning 270. Pass apply as 0 when the geometry already matches the new orientation.
  virtual int32_t SetRotation(uint32_t mirror, int32_t degrees, uint32_t apply);            // 90
  // The frame is the full image in the orientation the rectangle comes from: source here, output
  // for MapRectToSource. It should start at 0,0, as the one from GetFrameRect does.
  virtual void MapRectToOutput(ZrDoubleRect* rect, const ZrDoubleRect* frame) const;        // 91
  virtual void MapRectToSource(ZrDoubleRect* rect, const ZrDoubleRect* frame) const;        // 92
  virtual void MapPointToOutput(ZrDoublePoint* point, const ZrDoubleRect* frame) const;     // 93
  virtual void MapPointToSource(ZrDoublePoint* point, const ZrDoubleRect* frame) const;     // 94
  // Nonzero oriented gives the rectangle in output orientation; 0 maps it back to the source
  // image. The result is limited to the image size.
  virtual ZrDoubleRect* GetCropPixelRect(ZrDoubleRect* out, uint32_t oriented) const;       // 95
  virtual ZrDoubleRect* GetBoundsPixelRect(ZrDoubleRect* out, uint32_t oriented) const;     // 96
  // The full image in whole pixels, starting at 0,0. At rotation 90 an oriented 3000 by 2000 frame
  // becomes 2000 by 3000 when oriented is 0.
  virtual ZrDoubleRect* GetFrameRect(ZrDoubleRect* out, uint32_t oriented) const;           // 97
  // Returns 0 on success and 1 on failure, with the reason in GetLastError. Asking for the kind
  // already in use succeeds without touching the policy.
  virtual int32_t SetHeuristic(uint32_t code);                                              // 98
  // Gives kCodeNone when there is no policy.
  virtual uint32_t GetHeuristic() const;                                                    // 99
  // Exposes the owning pointer itself. Whatever is stored through it is deleted by this object, so
  // it must come from new, and the policy it replaces must be freed by whoever replaces it.
  virtual CHeuristic** GetHeuristicSlot() { return &m_policy; }                             // 100
  // Set the current orientation first: a complete record is turned to it. Width and height are
  // those of the unrotated image, and 0 for both skips rescaling.
  virtual int32_t ReadSettings(const uint8_t* buffer, int32_t size, uint32_t width, uint32_t height);  // 101
  // The policy kind and its output-in-pixels flag survive the reset, and so does the orientation.
  virtual void ResetGeometry(const ZrMeasure* resolution);                                  // 102
  // The crop in pixels, multiplied by the current scale over the maximum scale.
  virtual CZrRect* GetScaledCropRect(CZrRect* out, uint32_t oriented) const;                // 103
  virtual double GetOutputScale() const;                                                    // 104
  // True for a change of crop size, output size or scale, but not for a crop that merely moved.
  virtual int32_t OutputChanged() const;                                                    // 105
  virtual void NotifyChanged();                                                             // 106
  // The version of the record last loaded, 0 for an object built from an image extent.
  virtual uint16_t GetReadVersion() const { return m_readVersion; }                         // 107
  virtual ~CZrSizeRes();

  uint32_t GetMirror() const { return m_mirror; }
  int32_t GetRotation() const { return m_rotation; }
  const CHeuristic* GetPolicy() const { return m_policy; }
  CHeuristic* GetPolicy() { return m_policy; }

  uint8_t m_option = 0;  // the scale is the camera's default (read by the pipeline)

 private:
  // Reduces the masked flags to 1 or 0, so results can be compared directly.
  int32_t Bits(uint32_t mask) const;
  // Shared by the crop and bounds versions; floorToOne raises each side to at least one pixel
  // before the image limit applies.
  ZrDoubleRect* PixelRect(const ZrDoubleRect& from, bool floorToOne, ZrDoubleRect* out, uint32_t oriented) const;

  // Owned; null when allocation failed, so each use tests it or goes through the shared default.
  CHeuristic* m_policy = nullptr;
  int32_t m_lastError = 0;
  // Zero or nonzero; a loaded value need not be 1.
  uint32_t m_mirror = 0;
  // Clockwise degrees in 0 to 359, applied after the mirror; the mapping methods act on 90, 180
  // and 270.
  int32_t m_rotation = 0;
  uint16_t m_readVersion = 0;
  double m_five = 5.0;
};
