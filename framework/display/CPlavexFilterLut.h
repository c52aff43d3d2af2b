// Display filter that maps every channel of its first source through a
// lookup table of its own (tone curves, for example). Up to four tables of
// any input and output depth (1 to 16 bits) are given; they are resampled to
// the depth of the data (8 or 16 bits per component) when the first tile is
// processed, then every component costs one table read. Geometry is the
// source's. The filter always processes, also with identity tables.
#pragma once
#include <cstdint>
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterLut : public CPlavexFilterBase {
 public:
  enum { kMaxTables = 4, kMaxBits = 16 };

  explicit CPlavexFilterLut(IPlavexManager* manager);
  ~CPlavexFilterLut() override;

  // Installs count tables of 2^inBits entries with outBits-bit values; a null
  // table pointer gives a ramp. No tables (null or count 0) installs four
  // 1-bit identity tables. A count above 4 or bit depths outside 1..16 are
  // refused (1014); nothing changes then, nor after a failed allocation.
  IPlavexError* SetLUT(const unsigned short* const* tables, long inBits, long outBits, long count, bool notify);
  // Each out-pointer optional; count is the number of tables in use.
  IPlavexError* GetLUTInfo(long* inBits, long* outBits, long* count) const;
  // Copies 2^inBits entries of each of the first count tables; inBits and
  // outBits must be the stored ones and count at most the stored count.
  IPlavexError* GetLUT(unsigned short* const* tables, long inBits, long outBits, long count) const;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // Effective-table value conversion and resampling, exposed for tests.
  static unsigned short ConvertValue(unsigned long v, long outBits, long dataBits);
  static void BuildEffective(const unsigned short* stored, long inBits, long outBits, long dataBits,
                             unsigned short* effective);

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  template <uint32_t kM, bool kSameDepth>
  static void InterpolateEffective(const unsigned short* stored, uint32_t A, uint32_t M, long outBits,
                                   long dataBits, unsigned short* effective);
  long StoredCount() const;
  void FreeStored(long from);
  IPlavexError* RebuildEffective(long dataBits);

  unsigned short* m_apStored[kMaxTables];
  unsigned short* m_apEffective[kMaxTables];
  bool m_bChanged;
  long m_nInBits;
  long m_nOutBits;
  long m_nDataBits;
};
