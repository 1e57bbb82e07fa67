#pragma once
// Failure while building or saving a workbook (a message for the user).

#include "app/KelvaraError.h"
#include <QString>

class EXlsError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};
