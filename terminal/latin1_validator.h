// Text boxes whose text goes to the device or into 8-bit files take no character beyond Latin-1.
#pragma once

#include <QValidator>

class Latin1Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*pos*/) const override {
    for (const QChar c : input) {
      if (c.unicode() > 0xFF) return Invalid;
    }
    return Acceptable;
  }
};
