// CReceivedDataParserForwarder: the parser's sink as the command engine wires it: text blocks and images to the
// delivery target's text and image slots (the image with the reader's status and text as result and message),
// tagged-message starts to the tag processor, and the end of a raw image to a callback of the owner.
#pragma once

#include <functional>

#include "devicelink/session/received_data_parser.h"

class TTAG_COMMAND_PROCESSOR;
class TTAG_IMAGE_POST_TRANSFER_PROCESSOR;

class CReceivedDataParserForwarder final : public CReceivedDataParserSink {
 public:
  // Not owned; either may be null (that kind is then dropped).
  CReceivedDataParserForwarder(TTAG_IMAGE_POST_TRANSFER_PROCESSOR* delivery, TTAG_COMMAND_PROCESSOR* processor)
      : m_pDelivery(delivery), m_pProcessor(processor) {}

  void SetRawImageEndedCallback(std::function<void()> callback) { m_rawImageEnded = std::move(callback); }
  // The result of the last delivery or tagged message (a post-transfer processor or tag processor result).
  [[nodiscard]] int GetLastResult() const { return m_nLastResult; }

  void OnReceivedText(TSTRING* text) override;
  void OnReceivedImage(TTAG_IMAGE* image, int status, const char* text) override;
  void OnTaggedFrame(const char* data, int length) override;
  void OnRawImageEnded() override;

 private:
  TTAG_IMAGE_POST_TRANSFER_PROCESSOR* m_pDelivery;
  TTAG_COMMAND_PROCESSOR* m_pProcessor;
  std::function<void()> m_rawImageEnded;
  int m_nLastResult = 0;
};
