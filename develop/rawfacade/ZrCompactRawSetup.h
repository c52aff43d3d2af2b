// The six processing parameters and the white balance of the compact
// cameras' raw converter, from an image's settings snapshot: the white
// balance of the record (or the camera's), the sharpening and tone codes
// and the exposure gain of the exposure record, and the saturation gain of
// the camera's saturation setting.
#pragma once

class ImageProperties;

// Only for camera-raw snapshots of the two compact models whose converter
// the snapshot names; false for any other. True when the parameters or
// the white balance differ from what the converter holds (with apply,
// when the parameters were also set without error). Without apply the
// parameters stay, but the white balance is still written into the
// converter's record.
bool SetupCompactRawConverter(ImageProperties* properties, bool apply, bool notify);
