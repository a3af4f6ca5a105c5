#include "main/resources.h"

#include <QtGlobal>

// The pictures live in a static library, whose resources must be registered by hand.
void initMorvikResources() {
    Q_INIT_RESOURCE(resources);
}
