// The element services: the host walks the gauge's tree itself. InstallElements loads each
// element's bitmap through the resource handle it is given and keeps an image record per
// element (the root's goes into the root's `image` field); Initialize- and UpdateElements fill
// each element variable from the simulation and call the element's value callbacks;
// KillElements lets go of the tree. The mouse-area services check and remember the gauge's list;
// the variable services fill a module variable from the simulation.
#include "common/text_format.h"
#include "run/host_services.h"

namespace host {

using gauge::ElementHeader;
using gauge::ElementKind;
using gauge::ServiceSlot;

Result<void> HostServices::installElements(GaugeRun& host, ElementHeader* root, void* resources) {
  if (Result<void> isRoot = rootElement(host, root, ServiceSlot::InstallElements); !isRoot) return isRoot;
  Module& module = host.module_;
  ModuleHandle expected = host.installHandle_ ? host.installHandle_ : module.handle();
  if (resources != expected)
    return serviceFault(ServiceSlot::InstallElements,
                        "resource handle " + formatAddress(reinterpret_cast<uintptr_t>(resources)) +
                            " is not the one Install received, " +
                            formatAddress(reinterpret_cast<uintptr_t>(expected)));
  std::vector<std::unique_ptr<ImageRecord>> images;
  for (ElementHeader* element : module.elements()) {
    auto image = std::make_unique<ImageRecord>();
    image->resourceId = element->resourceId;
    image->element = element;
    image->bitmap = module.bitmap(element->resourceId, static_cast<ModuleHandle>(resources));
    const Result<BitmapInfo> found = Module::bitmapInfo(image->bitmap);
    image->found = found.ok();
    const BitmapInfo info = found ? *found : BitmapInfo{};
    image->width = info.width;
    image->height = info.height < 0 ? -info.height : info.height;
    image->bitsPerPixel = info.bitsPerPixel;
    images.push_back(std::move(image));
  }
  host.images_ = std::move(images);
  module.root().image = host.images_.front().get();
  return success();
}

Result<void> HostServices::refreshElements(GaugeRun& host, ElementHeader* root, ServiceSlot slot) {
  if (Result<void> isRoot = rootElement(host, root, slot); !isRoot) return isRoot;
  Module& module = host.module_;
  host.shownValues_.clear();
  const size_t faultsBefore = host.faults_.size();
  // The first fault recorded since the refresh began, a callback's: the guard recorded it.
  const auto firstFault = [&]() -> Result<void> {
    const std::span<const std::string> faults = host.faultsSince(faultsBefore);
    if (faults.empty()) return success();
    return fail(faults.front());
  };
  auto show = [&](ElementHeader* element, char axis, gauge::ModuleVariable& variable,
                  gauge::ValueCallback callback) {
    variable.currentValue = host.readVariable(variable.token);
    const std::string what = "value callback of " + module.elementName(element) +
                             (axis == 'n' ? "" : axis == 'x' ? " (x axis)" : " (y axis)");
    const uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&variable));
    const std::optional<GaugeRun::CalleeReturn> returned =
        host.guardedCall(what.c_str(), reinterpret_cast<const void*>(callback), &arg, 1, true);
    if (!returned) return false;
    host.shownValues_.push_back({element, axis, returned->st0});
    return true;
  };
  for (ElementHeader* element : module.elements()) {
    if (element->kind == ElementKind::Needle) {
      auto& needle = *reinterpret_cast<gauge::NeedleElement*>(element);
      if (!show(element, 'n', needle.variable, needle.valueCallback)) return firstFault();
    } else if (element->kind == ElementKind::Slider) {
      auto& slider = *reinterpret_cast<gauge::SliderElement*>(element);
      if (!show(element, 'x', slider.xVariable, slider.xCallback)) return firstFault();
      if (!show(element, 'y', slider.yVariable, slider.yCallback)) return firstFault();
    }
  }
  if (slot == ServiceSlot::UpdateElements && host.onUpdateElements) host.onUpdateElements();
  return firstFault();
}

Result<void> HostServices::killElements(GaugeRun& host, ElementHeader* root) {
  if (Result<void> isRoot = rootElement(host, root, ServiceSlot::KillElements); !isRoot) return isRoot;
  // The host lets go of the tree: the root no longer points at a host record.
  host.module_.root().image = nullptr;
  host.images_.clear();
  // A killed gauge takes no more clicks, whether or not it unregistered its areas first.
  host.mouseAreas_ = nullptr;
  host.mouseAreaCount_ = 0;
  return success();
}

Result<void> HostServices::mouseAreas(GaugeRun& host, ServiceSlot slot, gauge::MouseArea* list,
                                      gauge::GaugeHeader* header, void* backgroundSize) {
  Module& module = host.module_;
  auto faulted = [&](const std::string& message) { return serviceFault(slot, message); };
  if (header != &module.gauge())
    return faulted("GaugeHeader " + formatAddress(reinterpret_cast<uintptr_t>(header)) +
                   " is not the gauge's header " +
                   formatAddress(reinterpret_cast<uintptr_t>(&module.gauge())));
  if (slot == ServiceSlot::InstallMouseAreas) {
    const Result<size_t> count = module.checkMouseAreas(reinterpret_cast<uintptr_t>(list));
    if (!count) return faulted(count.reason());
    if (host.images_.empty()) return faulted("the elements are not installed");
    const auto* expected = reinterpret_cast<const char*>(host.images_.front().get()) +
                           gauge::kImageSizeOffset;
    if (backgroundSize != expected)
      return faulted("background size address " +
                     formatAddress(reinterpret_cast<uintptr_t>(backgroundSize)) + " is not " +
                     std::to_string(gauge::kImageSizeOffset) +
                     " bytes into the root's image record, " +
                     formatAddress(reinterpret_cast<uintptr_t>(expected)));
    host.mouseAreas_ = list;
    host.mouseAreaCount_ = *count;
    return success();
  }
  if (list != host.mouseAreas_)
    return faulted("list " + formatAddress(reinterpret_cast<uintptr_t>(list)) +
                   (host.mouseAreas_ ? " is not the installed list " +
                                           formatAddress(reinterpret_cast<uintptr_t>(host.mouseAreas_))
                                     : " was never installed"));
  return success();
}

Result<void> HostServices::readVariable(GaugeRun& host, gauge::ModuleVariable* variable, ServiceSlot slot) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(variable);
  if (!host.module_.writable(at, sizeof *variable))
    return serviceFault(slot, "ModuleVariable " + formatAddress(at) + " does not lie in the module's writable memory");
  variable->currentValue = host.readVariable(variable->token);
  return success();
}

}  // namespace host
