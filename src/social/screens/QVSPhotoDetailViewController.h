#pragma once

#include <memory>
#include <string>
#include <vector>

#include "social/core/QVSPhoto.h"
#include "social/frame/QVSViewController.h"

// The photo detail screen, paging through photos. Thin for now: titled with the shown photo.
class QVSPhotoDetailViewController : public QVSViewController {
  public:
    // A new detail screen for the device.
    static std::shared_ptr<QVSPhotoDetailViewController> photoController();
    std::string className() const override { return "QVSPhotoDetailViewController"; }

    void setPhotos(std::vector<QVSPhoto> photos, int currentIndex);
    const std::vector<QVSPhoto>& photos() const { return photos_; }
    int currentIndex() const { return currentIndex_; }
    // Shows the stored photos again after fresher data arrived.
    virtual void reload() {}

  private:
    std::vector<QVSPhoto> photos_;
    int currentIndex_ = 0;
};
