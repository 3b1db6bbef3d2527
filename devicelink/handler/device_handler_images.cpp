// The image conversions of the facade: thin members over the free functions, which need no session.
#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/image_block_conversions.h"

bool CDeviceHandler::BuildTaggedImage(IMAGE_PARAMETER_BLOCK* block) {
  return ::BuildTaggedImage(block);
}

bool CDeviceHandler::BuildTaggedImageMessage(IMAGE_PARAMETER_BLOCK* block) {
  return ::BuildTaggedImage(block);
}

bool CDeviceHandler::ParseTaggedImage(IMAGE_PARAMETER_BLOCK* block, bool withBitmap) {
  return ::ParseTaggedImage(block, withBitmap);
}

bool CDeviceHandler::FormatImageData(IMAGE_PARAMETER_BLOCK* block) {
  return ::FormatImageData(block);
}

bool CDeviceHandler::UnformatImageData(IMAGE_PARAMETER_BLOCK* block) {
  return ::UnformatImageData(block);
}
