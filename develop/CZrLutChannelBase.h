// Common base of the tone-curve channel and the hue channel: the owning
// group, the channel id and the current point, with the 20-byte base part of
// their records (state id, u32 channel id) and the editing operations.
#pragma once
#include <cstdint>

#include "develop/IZrCurveView.h"
#include "develop/IZrState.h"

class CZrLutGroup;
class CZrStateReader;
class CZrStateWriter;

class CZrLutChannelBase : public IZrState {
 public:
  enum { kBaseSize = 20 };

  CZrLutChannelBase(CZrLutGroup* group, uint32_t channelId) : m_group(group), m_channelId(channelId) {}

  virtual ~CZrLutChannelBase() {}                                             // 4
  virtual bool IsHueChannel() const = 0;                                      // 5
  virtual int32_t GetPointCount() const = 0;                                  // 6
  virtual uint32_t GetModifiedFlags(uint32_t mask) const = 0;                 // 7
  virtual void Reset(uint8_t resetBrightness, uint8_t withPoints) = 0;        // 8
  virtual int32_t TrackPointer(IZrCurveView* view, ZrCurvePixel p) = 0;       // 9
  virtual int32_t PointerDown(IZrCurveView* view, ZrCurvePixel p) = 0;        // 10
  virtual int32_t PointerUp(IZrCurveView* view) = 0;                          // 11
  virtual int32_t InsertPoint(IZrCurveView* view) = 0;                        // 12
  virtual int32_t DeleteCurrentPoint(IZrCurveView* view) = 0;                 // 13
  virtual int32_t SelectNextPoint(IZrCurveView* view) = 0;                    // 14
  virtual int32_t SelectPreviousPoint(IZrCurveView* view) = 0;                // 15
  virtual int32_t MovePointUp(IZrCurveView* view) = 0;                        // 16
  virtual int32_t MovePointDown(IZrCurveView* view) = 0;                      // 17
  virtual int32_t MovePointLeft(IZrCurveView* view) = 0;                      // 18
  virtual int32_t MovePointRight(IZrCurveView* view) = 0;                     // 19
  virtual int32_t DecreaseLowHandle(IZrCurveView* view) = 0;                  // 20
  virtual int32_t IncreaseLowHandle(IZrCurveView* view) = 0;                  // 21
  virtual int32_t DecreaseHighHandle(IZrCurveView* view) = 0;                 // 22
  virtual int32_t IncreaseHighHandle(IZrCurveView* view) = 0;                 // 23
  virtual int32_t IncreaseOffset(IZrCurveView*) { return 0; }                 // 24
  virtual int32_t DecreaseOffset(IZrCurveView*) { return 0; }                 // 25
  virtual int32_t SetRange(IZrCurveView*, int32_t) { return 0; }              // 26
  virtual void TakeSnapshot() = 0;                                            // 27

  uint32_t GetChannelId() const { return m_channelId; }
  void SetChannelId(uint32_t id) { m_channelId = id; }
  int32_t GetCurrentPoint() const { return m_currentPoint; }
  CZrLutGroup* GetGroup() const { return m_group; }
  void SetGroup(CZrLutGroup* group) { m_group = group; }

 protected:
  // Base part of the record.
  void WriteBase(CZrStateWriter& w) const;
  // Checks the id and reads the channel id; false rejects the record.
  bool ReadBase(CZrStateReader& r);
  // Finds the version mark (0xFF, u16 2..199) at the reader's position; 0 for
  // the old layout without a mark.
  static uint16_t ReadVersionMark(CZrStateReader& r);

  CZrLutGroup* m_group;
  uint32_t m_channelId;
  int32_t m_currentPoint = -1;
};
