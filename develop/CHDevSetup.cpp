/*
 * Fills a policy's geometry from another policy, or from an image's width, height and sampling
 * limits with the crop covering the whole image.
 */
#include "develop/CHDevSetup.h"

CHDevSetup::CHDevSetup(const CHeuristic& source) { CopyFrom(source); }

CHDevSetup::CHDevSetup(double W, double H, const ZrMeasure* sampling, const ZrMeasure* minSampling,
                       const ZrMeasure* maxSampling) {
  m_crop = ZrDoubleRect::LTRB(0, 0, W, H);
  m_bounds = m_crop;
  m_W = W;
  m_H = H;
  m_pw = ZrMeasure(W / maxSampling->value, ZrMeasure::kLength);
  m_ph = ZrMeasure(H / maxSampling->value, ZrMeasure::kLength);
  m_S = *sampling;
  m_Smin = *minSampling;
  m_Smax = *maxSampling;
  // At scale 1 resolution equals sampling: W 6000, maximum 4000 and sampling 2000 give pw 1.5 and
  // ow 3000.
  m_R = *sampling;
  m_K = 1.0;
  m_ow = m_R.value * m_pw.value;
  m_oh = m_R.value * m_ph.value;
  m_N = m_oh * m_ow;
  m_A = m_ow / m_oh;
  m_flags &= ~0xEFFu;  // change bits 0..7 and 9..11
}
