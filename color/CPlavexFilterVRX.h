// The colour-management filter: converts every pixel of its source from the
// encoding of a source ICC profile to that of a destination profile through
// the colour engine of a shared settings object (CPlavexFilterVRXEngine),
// with optional per-channel lookup tables before (input set) and after
// (output set) the profile conversion. Without an engine, or when the
// conversion would change nothing, it passes its source through.
//
// Tiles are converted one source-tile part at a time, rows by the engine.
// A conversion that cannot be made (profiles that cannot be read, pixels
// that do not match the profiles' colour spaces) fails the tile lock.
#pragma once
#include "color/CPlavexFilterVRXEngine.h"
#include "color/TReferencedObjectPointer.h"
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterVRX : public CPlavexFilterBase {
 public:
  enum : long { kFilterCode = PLAVEX_FOURCC('v', 'r', 'x', ' ') };

  explicit CPlavexFilterVRX(IPlavexManager* manager);
  // Frees the tables and leaves the engine (user and holder).
  ~CPlavexFilterVRX() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // Attaches (or, with null, detaches) the shared settings object; notify
  // sends the colour-space change downstream.
  IPlavexError* SetVRXEngine(CPlavexFilterVRXEngine* engine, bool notify);
  CPlavexFilterVRXEngine* GetVRXEngine() const { return m_engine.Get(); }

  // Replaces the input (output false) or output (output true) LUT set:
  // count tables (0 to 4) of 2^bits entries (bits 0 to 16) whose values have
  // outBits significant bits (0 to 16). chain: the table is applied together
  // with the profile's own curve of its channel, else in its place. On an
  // error the set is unchanged.
  IPlavexError* SetLUT(bool output, bool chain, const unsigned short* const* tables, long bits, long outBits,
                       long count, bool notify);
  // The set's chain flag, bits, output bits and number of leading tables;
  // every out-pointer may be null.
  IPlavexError* GetLUTInfo(bool output, bool* chain, long* bits, long* outBits, long* count) const;
  // Copies count tables of 2^bits entries into the caller's arrays (no more
  // tables and entries than the set holds are copied).
  IPlavexError* GetLUT(bool output, unsigned short* const* tables, long bits, long outBits, long count) const;

  // The configuration's identity towards the engine.
  long GetContentID() const { return m_nContentID; }
  bool IsPassThrough() const { return m_bPassThrough; }

 protected:
  // Bits per component of the colour spaces the filter converts; 0 for any
  // other code.
  static long GetBitsPerComponent(long colorSpace);
  // Sets the shared engine up for this filter's configuration when another
  // filter, another configuration or changed settings used it last.
  IPlavexError* CheckVRX(const IPlavexDataSource** sources, long count);

  IPlavexError* CheckCache() override;
  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override;
  IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                 IPlavexDataDestination::ChangeColorSpace* change) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  friend class CPlavexFilterVRXEngine;

  struct LutSet {
    unsigned short* tables[4];
    long bits;
    long outBits;
    bool chain;
  };

  bool NeedsConversion(CPlavexFilterVRXEngine* engine) const;
  // The settings object changed or is being destroyed: the pass-through
  // decision is made again.
  void OnEngineChanged();
  bool IsConnected() const;
  static long LeadingTables(const LutSet& set);
  static long NextContentID();

  TReferencedObjectPointer<CPlavexFilterVRXEngine> m_engine;
  long m_nEngineChangeCount;
  long m_nContentID;
  LutSet m_lut[2];  // input, output
};
