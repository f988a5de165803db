#include "social/screens/QVSPhotoDetailViewController.h"

std::shared_ptr<QVSPhotoDetailViewController> QVSPhotoDetailViewController::photoController() {
    return std::make_shared<QVSPhotoDetailViewController>();
}

void QVSPhotoDetailViewController::setPhotos(std::vector<QVSPhoto> photos, int currentIndex) {
    photos_ = std::move(photos);
    currentIndex_ = currentIndex;
    if (currentIndex_ >= 0 && currentIndex_ < int(photos_.size()))
        setTitle("Photo " + std::to_string(photos_[currentIndex_].photoId()));
}
