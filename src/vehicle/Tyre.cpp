// The tyre as far as the framework holds it.

#include "vehicle/Tyre.h"

#include "vehicle/TyreModel.h"

Tyre::Tyre(TyreModel* model) : m_Model(model) {
    SetTag("TYRE");
    const int32_t number = model ? model->m_Number : 0;
    SetPriority(BASE_PRIORITY + number < DEFAULT_PRIORITY ? BASE_PRIORITY + number : DEFAULT_PRIORITY);
}
