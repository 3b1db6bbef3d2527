/*
 * Hands each item the parser finds to the delivery target or the tag processor and keeps the
 * outcome as the last result. An item whose target is null is dropped and leaves the previous
 * result in place.
 */
#include "devicelink/session/received_data_parser_forwarder.h"

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/protocol/ttag.h"

void CReceivedDataParserForwarder::OnReceivedText(TSTRING* text) {
  if (m_pDelivery == nullptr) return;
  char message[TTAG_RESULT_TEXT_SIZE] = {};
  int result = TTAG_OK;
  m_pDelivery->ProcessTextMessage(&result, message, text);
  m_nLastResult = result;
}

void CReceivedDataParserForwarder::OnReceivedImage(TTAG_IMAGE* image, int status, const char* text) {
  if (m_pDelivery == nullptr) return;
  char message[TTAG_RESULT_TEXT_SIZE] = {};
  SetTagResultText(message, text);
  // The reader's status goes in as the starting value; the delivery may overwrite it, and whatever
  // it leaves becomes the last result.
  int result = status;
  m_pDelivery->ProcessImage(&result, message, image);
  m_nLastResult = result;
}

void CReceivedDataParserForwarder::OnTaggedFrame(const char* data, int length) {
  if (m_pProcessor == nullptr) return;
  char resultText[TTAG_RESULT_TEXT_SIZE] = {};
  m_nLastResult = m_pProcessor->ProcessReceivedCommand(resultText, data, length);
}

void CReceivedDataParserForwarder::OnRawImageEnded() {
  if (m_rawImageEnded) m_rawImageEnded();
}
