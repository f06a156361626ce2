#pragma once

#include "imaging/Image.h"
#include "imaging/Reslicer.h"

#include <QImage>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace velk::img::test {

// An image of the given type whose voxel (i,j,k) holds value(i,j,k).
inline ImagePtr MakeImage(PixelType type, const ImageGeometry& geometry,
                          const std::function<double(int, int, int)>& value) {
    const auto& d = geometry.dims();
    auto bytes = std::make_shared<std::vector<std::byte>>(Image::expectedBytes(type, d));
    withPixelType(type, [&](auto typed) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(typed)>>;
        auto* voxels = reinterpret_cast<T*>(bytes->data());
        for (int k = 0; k < d[2]; ++k) {
            for (int j = 0; j < d[1]; ++j) {
                for (int i = 0; i < d[0]; ++i) {
                    voxels[(static_cast<std::size_t>(k) * d[1] + j) * d[0] + i] =
                        static_cast<T>(value(i, j, k));
                }
            }
        }
    });
    return std::make_shared<const Image>(type, geometry, bytes);
}

// A view of size width x height at zoom pixels per mm on the plane through point with axes u
// and v, centred on point.
inline ResliceRequest ViewThrough(const Image& image, const Vec3& point, const Vec3& u,
                                  const Vec3& v, int width, int height, double zoom) {
    ResliceRequest request;
    request.image = &image;
    const double w = width / zoom, h = height / zoom;
    request.plane = PlaneGeometry(point - u * (w / 2) - v * (h / 2), u, v, w, h);
    request.camera.setViewportSize(width, height);
    request.camera.fit(request.plane);
    request.size = QSize(width, height);
    request.levelWindow = LevelWindow(127.5, 255);
    return request;
}

// The world point at the centre of picture pixel (column, row).
inline Vec3 WorldOfPixel(const ResliceRequest& request, int column, int row) {
    return request.camera.displayToWorld({column + 0.5, request.size.height() - row - 0.5},
                                         request.plane);
}

inline int GreyAt(const QImage& picture, int column, int row) {
    return qRed(picture.pixel(column, row));
}

inline int AlphaAt(const QImage& picture, int column, int row) {
    return qAlpha(picture.pixel(column, row));
}

}  // namespace velk::img::test
