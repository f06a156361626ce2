#pragma once

#include "imaging/core/DataNode.h"

#include <vtkImageData.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>

#include <functional>
#include <memory>

namespace velk::img {

// The VTK scene of the 3D view: a renderer with a gradient background holding one volume
// that follows an image node. It needs no GL context, so the camera can be set before the
// view is ever drawn; the view's frames are drawn elsewhere from snapshots of it. The node's image,
// "volumerendering", "volumerendering.blendmode", the shading coefficients and "TransferFunction"
// are copied into the pipeline whenever the node reports a change of one of them; other changes of
// the node leave the scene alone.
class VolumeRenderScene {
public:
    static constexpr const char* kVolumeRendering = kVolumeRenderingKey;
    static constexpr const char* kBlendMode = "volumerendering.blendmode";
    static constexpr const char* kAmbient = "volumerendering.ambient";
    static constexpr const char* kDiffuse = "volumerendering.diffuse";
    static constexpr const char* kSpecular = "volumerendering.specular";
    static constexpr const char* kSpecularPower = "volumerendering.specular.power";
    static constexpr const char* kTransferFunction = kTransferFunctionKey;

    VolumeRenderScene();
    ~VolumeRenderScene();
    VolumeRenderScene(const VolumeRenderScene&) = delete;
    VolumeRenderScene& operator=(const VolumeRenderScene&) = delete;

    // Follows node (null shows nothing); changed runs after every copy into the pipeline.
    void setDataNode(DataNodePtr node);
    const DataNodePtr& dataNode() const { return node_; }
    // The node's image the volume shows, or null.
    const ImagePtr& image() const { return image_; }
    void setChangedCallback(std::function<void()> changed) { changed_ = std::move(changed); }

    vtkRenderer* renderer() const { return renderer_; }
    vtkVolume* volume() const { return volume_; }
    vtkSmartVolumeMapper* mapper() const { return mapper_; }
    vtkVolumeProperty* volumeProperty() const { return property_; }

private:
    void synchronise();
    void setImage(const ImagePtr& image);
    void setTransferFunction(const std::shared_ptr<const TransferFunction>& function);

    vtkSmartPointer<vtkRenderer> renderer_;
    vtkSmartPointer<vtkVolume> volume_;
    vtkSmartPointer<vtkSmartVolumeMapper> mapper_;
    vtkSmartPointer<vtkVolumeProperty> property_;
    vtkSmartPointer<vtkImageData> imageData_;
    DataNodePtr node_;
    Subscription subscription_;
    ImagePtr image_;
    std::shared_ptr<const TransferFunction> transferFunction_;
    bool transferFunctionApplied_ = false;
    std::function<void()> changed_;
};

}  // namespace velk::img
