// platform/media: diskette and disk images behind one track model, and the simulated
// devices that the low-level driver libraries run on.
//
// How to use it:
//   media::FloppyDrive drive;
//   if (drive.InsertFile("disk.d88") != media::ImageError::kOk) ...   // D88, IMD or raw
//   uint8_t buf[256];
//   auto st = drive.Read(media::Request::At(cyl, head, r, /*n*/ 1, media::Encoding::MFM), buf);
//   // st is media::Status::kOk, kNotReady, kNoAddressMark, kSectorNotFound, ...
//   drive.Write(...); drive.FormatTrack(cyl, head, enc, media::DataRate::kDrive, n, count, fill);
//   drive.Flush();                       // saves a changed image: new file beside, renamed over
//   drive.SetWriteProtect(true); drive.SetMediumPresent(false);   // what tests set
//
//   Raw images: by size (RawGeometryBySize) or told: OpenOptions{kRaw, RawGeometryByName(..)}.
//   Blank media: NewFloppyImage(ImageFormat::kD88, *RawGeometryByName("2hd1232")) then
//   SaveFloppyImage(img, path).
//
//   media::HardDiskImage hdd;  hdd.Open(path);  // our header; or HddOpenOptions told geometry
//   hdd.ReadChs(cyl, head, sector /*from 0*/, count, buf);
//
// Formats work on bytes (formats.h); only image.h and harddisk.h touch files. Nothing here
// is Windows-only except the rename that replaces a file.
#pragma once

#include "platform/media/drive.h"      // IWYU pragma: export
#include "platform/media/formats.h"    // IWYU pragma: export
#include "platform/media/harddisk.h"   // IWYU pragma: export
#include "platform/media/image.h"      // IWYU pragma: export
#include "platform/media/status.h"     // IWYU pragma: export
#include "platform/media/track.h"      // IWYU pragma: export
