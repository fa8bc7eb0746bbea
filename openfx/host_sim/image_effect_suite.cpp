// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The image effect suite: effects, their clips, and the images the clips hand out.
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/property_sets.h"
#include "openfx/host_sim/suites.h"

#include <memory>

#include "ofxImageEffect.h"

namespace tavix::openfx::host_sim {
namespace {

// Serves the plug-in's requests about effects, clips and images from the simulation's own objects.
// Each handle is the address of an Effect, Clip or PropertySet, cast back on entry. The calls that
// look up or hand out something first ask Host::Fail, so even a call with bad arguments uses up a
// call number. An image is a new property set describing the frame attached to its clip, and it
// counts in the host's images_ from ClipGetImage until ClipReleaseImage.
Effect* EffectOf(OfxImageEffectHandle h) {
  return reinterpret_cast<Effect*>(h);
}
Clip* ClipOf(OfxImageClipHandle h) {
  return reinterpret_cast<Clip*>(h);
}

OfxStatus GetPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = EffectOf(effect)->props.handle();
  return kOfxStatOK;
}

OfxStatus GetParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* set) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || set == nullptr) return kOfxStatErrBadHandle;
  *set = reinterpret_cast<OfxParamSetHandle>(&EffectOf(effect)->params);
  return kOfxStatOK;
}

OfxStatus ClipDefine(OfxImageEffectHandle effect, const char* name, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  // Clip names are unique within an effect, because FindClip returns the first match and would
  // never reach a second clip of that name.
  if (EffectOf(effect)->FindClip(name) != nullptr) return kOfxStatErrExists;
  auto clip = std::make_unique<Clip>();
  clip->name = name;
  // The kind goes first: PropertySet::Holds decides by it which properties the set has.
  clip->props.kind = sets::kClipDescriptor;
  clip->props.SetString(kOfxPropType, {kOfxTypeClip});
  clip->props.SetString(kOfxPropName, {name});
  if (props != nullptr) *props = clip->props.handle();
  // The effect owns the clip from here on. The clip stays at its heap address when the list grows,
  // so pointers to it remain good.
  EffectOf(effect)->clips.push_back(std::move(clip));
  return kOfxStatOK;
}

OfxStatus ClipGetHandle(OfxImageEffectHandle effect, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || name == nullptr || clip == nullptr) return kOfxStatErrBadHandle;
  Clip* c = EffectOf(effect)->FindClip(name);
  if (c == nullptr) return kOfxStatErrUnknown;
  *clip = reinterpret_cast<OfxImageClipHandle>(c);
  if (props != nullptr) *props = c->props.handle();
  return kOfxStatOK;
}

OfxStatus ClipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (clip == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = ClipOf(clip)->props.handle();
  return kOfxStatOK;
}

// Time and region are ignored: the plug-in gets the whole attached frame, whatever it asked for. A
// clip without a frame answers kOfxStatFailed.
OfxStatus ClipGetImage(OfxImageClipHandle clip, OfxTime, const OfxRectD*,
                       OfxPropertySetHandle* image) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (clip == nullptr || image == nullptr) return kOfxStatErrBadHandle;
  Frame* frame = ClipOf(clip)->frame;
  if (frame == nullptr) return kOfxStatFailed;
  auto* props = new PropertySet(sets::kImage);
  props->SetString(kOfxPropType, {kOfxTypeImage});
  // The image refers to the frame's pixels and does not copy them, so the frame must outlive it.
  // With negative row bytes this address is the start of the last row in storage.
  props->SetPointer(kOfxImagePropData, frame->data);
  props->SetInt(kOfxImagePropBounds,
                {frame->bounds.x1, frame->bounds.y1, frame->bounds.x2, frame->bounds.y2});
  props->SetInt(kOfxImagePropRowBytes, {static_cast<int>(frame->row_bytes)});
  props->SetString(kOfxImageEffectPropPixelDepth, {frame->depth});
  props->SetString(kOfxImageEffectPropComponents, {frame->components});
  props->SetString(kOfxImageEffectPropPreMultiplication, {frame->premultiplication});
  ++Host::Current().images_;
  *image = props->handle();
  return kOfxStatOK;
}

// Releasing never fails: a host that refused would leave the plug-in nothing to do.
OfxStatus ClipReleaseImage(OfxPropertySetHandle image) {
  if (image == nullptr) return kOfxStatErrBadHandle;
  // The set was allocated in ClipGetImage, so only a handle from there may come here, and only
  // once.
  delete PropertySet::From(image);
  --Host::Current().images_;
  return kOfxStatOK;
}

OfxStatus ClipGetRegionOfDefinition(OfxImageClipHandle clip, OfxTime, OfxRectD* bounds) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (clip == nullptr || bounds == nullptr || ClipOf(clip)->frame == nullptr) {
    return kOfxStatErrBadHandle;
  }
  const OfxRectI& b = ClipOf(clip)->frame->bounds;
  *bounds = {double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
  return kOfxStatOK;
}

// Zero tells the plug-in to carry on, so a render is never interrupted.
int Abort(OfxImageEffectHandle) {
  return 0;
}

// No image memory is ever handed out, so the calls below that take such a handle have no valid one
// to accept.
OfxStatus ImageMemoryAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) {
  return kOfxStatErrMemory;
}
OfxStatus ImageMemoryHandleOnly(OfxImageMemoryHandle) {
  return kOfxStatErrBadHandle;
}
OfxStatus ImageMemoryLock(OfxImageMemoryHandle, void**) {
  return kOfxStatErrBadHandle;
}

}  // namespace

// Entries are matched by position to the standard's struct. ImageMemoryHandleOnly stands in twice,
// for freeing and for unlocking.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    GetPropertySet,
    GetParamSet,
    ClipDefine,
    ClipGetHandle,
    ClipGetPropertySet,
    ClipGetImage,
    ClipReleaseImage,
    ClipGetRegionOfDefinition,
    Abort,
    ImageMemoryAlloc,
    ImageMemoryHandleOnly,
    ImageMemoryLock,
    ImageMemoryHandleOnly,
};

}  // namespace tavix::openfx::host_sim
