// What the tests of the configuration pages check of every page, whatever the product and whether the model was read
// from a device or from the table file: the plan (every control in its place, nothing overlapping) and the built page
// (no control too small for its text, long pages scrolling), each page grabbed to a picture.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "model/config/configure_page_plan.h"

class ConfigureManager;
class FormConfigure;

// The data set installed with the program (the source tree's data/).
[[nodiscard]] QString DataSetHome();
// The product IDs of the data set's device list, in its order.
[[nodiscard]] QStringList DataSetProductIds();

// The rows of the table file a page has controls for.
[[nodiscard]] std::vector<int> PlannedRows(const ConfigurePagePlan& page);

// Every control of the page in the page's extent and inside its titled group's frame, none overlapping another
// control or a frame it does not belong to, radio buttons inside their box and apart.
void ExpectPlanSound(const ConfigurePagePlan& page, const std::string& where);

// Shows each built page of `manager`, grabs it to "<prefix>_NN.png" (and the window itself when the page scrolls),
// and checks that the page scrolls when it is larger than its window and that no control is too small for its text.
void ExpectPagesWhole(const ConfigureManager& manager, const QString& prefix);
