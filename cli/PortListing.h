#pragma once

// What `marvane-cli ports` prints for the ports it found. The table keeps
// to what tells the adapters apart at a glance: device, state, USB vendor
// and product id, serial number, description, and last, since it is long,
// the by-id link; an unknown value shows as "-". The JSON array holds every
// field of every port; an unknown value is null there. Texts are in their
// shown form (SafeText) in both.

#include "ports/platform/PortEnumeration.h"

#include <QJsonArray>

#include <string>
#include <vector>

std::string PortTable(const std::vector<SSerInfo>& ports);
QJsonArray PortJson(const std::vector<SSerInfo>& ports);
