// The two TRAV runs of the Lumevo filter. The statistics run reads the
// source and makes the grey statistics image; the render run develops the
// source with it into a destination, band by band (at most 32 MiB of pixel
// data a band, each staged with a margin of 24 pixels in the work image).
// TRAV moves pixels only through the row callbacks, which convert between
// framework images and TRAV's 16-bit planes.
#pragma once
#include "devfilters/lumevo/CTRAVBase.h"

class CLMVProcess : public CTRAVBase {
 public:
  CLMVProcess(IPlavexManager* manager, uint8_t banded) : CTRAVBase(manager, banded) {}

  // Starts the statistics run over rect of the source (the whole-image
  // rectangle for all of it).
  IPlavexError* StartStatistics(const IPlavexDataSource* source, bool flag, long bits, long type,
                                const PlavexRect* rect);
  // Sets up the render run into destination; a, b and c reach TRAV
  // saturated to 0..255.
  IPlavexError* StartRender(const IPlavexDataSource* source, long a, long b, long c, IPlavexImage* destination,
                            bool flag, long bits, long type, bool wholeSizeDestination, const PlavexRect* rect);
  // One slice of work; percent receives the run's progress (0..100).
  IPlavexError* Step(long* percent, long steps);
  // Starts one band of the render run.
  IPlavexError* BeginRender(const PlavexRect* band);

  bool IsStatisticsPhase() const { return m_bStatisticsPhase; }
  uint32_t GetBandCount() const { return m_nBandCount; }
  const IPlavexImage* GetStatisticsImage() const { return m_pStatistics; }
  // The destination rectangle the current render run may have written so
  // far: from its top to the end of the current band.
  PlavexRect GetRenderedRect() const;

  static void* ReadRowsCallback(const long rect[4], uint16_t* planes, const void* record);
  static void* WriteRowsCallback(const long rect[4], const uint16_t* planes, const void* record);

 private:
  IPlavexError* BeginStatistics(const IPlavexDataSource* source, bool flag, long bits, long type,
                                const PlavexRect* rect);
  // The source record from the source's size, colour space and resolution.
  IPlavexError* SetSourceRecord(const IPlavexDataSource* source, long* width, long* height, long* colorSpace);
  // Fills the fields the two runs share.
  void FillCommonSetup(uint8_t* setup) const;
};
