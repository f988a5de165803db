#include "social/screens/QVSPhotosCollectionCell.h"

std::shared_ptr<QVSPhotosCollectionCell> QVSPhotosCollectionCell::create(gfx::Rect frame) {
    auto cell = std::make_shared<QVSPhotosCollectionCell>(frame);
    cell->build();
    return cell;
}

QVSPhotosCollectionCell::QVSPhotosCollectionCell(gfx::Rect frame) : ui::CollectionViewCell(frame) {}

QVSPhotosCollectionCell::~QVSPhotosCollectionCell() = default;

void QVSPhotosCollectionCell::build() {}

void QVSPhotosCollectionCell::setCellStyle(int style) {
    if (style == cellStyle_) return;
    cellStyle_ = style;
    setNeedsLayout();
}

void QVSPhotosCollectionCell::setPhoto(const QVSPhoto& photo) {
    if (photo == photo_ && photo_) return;
    photo_ = photo;
    updatePhotoInfo();
}

void QVSPhotosCollectionCell::updatePhotoInfo() {
    setNeedsLayout();
}

void QVSPhotosCollectionCell::updatePhotoState() {}

double QVSPhotosCollectionCell::optimalHeight() {
    layoutSubviews();
    return bounds().height();
}

void QVSPhotosCollectionCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
}
