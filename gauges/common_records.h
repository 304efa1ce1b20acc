// Record pieces that more than one gauge uses unchanged: the standard failure list of the dial
// gauges and the records that open and close a mouse-area list.
#pragma once

#include "gauge_abi.h"

namespace gauge {

/// The dial gauges' one failure list: failure 1 with action 2, ended by all-zero entries. Every
/// element of a dial gauge points to this list; the host reads it and never writes it.
inline constinit FailureEntry standardFailures[] = {
    {.failureKey = kDialFailureKey, .failureAction = kDialFailureAction},
    {.failureKey = 0, .failureAction = 0},
    {.failureKey = 0, .failureAction = 0},
};

/// The record that opens a mouse-area list: the whole gauge, sized by the host from what
/// Install hands it, showing help text `helpId` while the pointer rests on the gauge.
constexpr MouseArea gaugeArea(uint32_t helpId) {
  return {
      .kind = MouseAreaKind::Parent,
      .box = {.x = 0, .y = 0, .width = 0, .height = 0},
      .cursor = kCursorNone,
      .helpId = helpId,
      .mouseFlags = 0,
      .eventId = 0,
      .function = nullptr,
      .reserved0 = 0,
  };
}

/// Closes the gauge area's group of children.
constexpr MouseArea gaugeAreaEnd{
    .kind = MouseAreaKind::ParentEnd,
    .box = {.x = 0, .y = 0, .width = 0, .height = 0},
    .cursor = kCursorNone,
    .helpId = 0,
    .mouseFlags = 0,
    .eventId = 0,
    .function = nullptr,
    .reserved0 = 0,
};

/// The last record of every mouse-area list.
constexpr MouseArea mouseAreaListEnd{
    .kind = MouseAreaKind::ListEnd,
    .box = {.x = 0, .y = 0, .width = 0, .height = 0},
    .cursor = kCursorNone,
    .helpId = 0,
    .mouseFlags = 0,
    .eventId = 0,
    .function = nullptr,
    .reserved0 = 0,
};

}  // namespace gauge
