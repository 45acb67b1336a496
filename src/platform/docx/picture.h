#pragma once

// What the layer needs to know of a picture to embed it: its format, size in
// pixels and density, read from the file's header without decoding it.

#include <QByteArray>

#include <optional>

namespace zav::docx {

struct ImageInfo {
    enum class Format { Jpeg, Png } format = Format::Jpeg;
    int width = 0, height = 0;           // pixels
    double dpiX = 96, dpiY = 96;         // the picture's own density, 96 when it names none
};

// JPEG (JFIF density) or PNG (pHYs density); nullopt for anything else or a
// header too damaged to give a size.
std::optional<ImageInfo> readImageInfo(const QByteArray& bytes);

}  // namespace zav::docx
