#pragma once
// A hook told of every camera as it is destroyed, for code outside the camera library that
// keeps a plain pointer to a camera (the vehicles' listening camera).

class Camera;

using CameraGoneHook = void (*)(Camera* camera);

// Sets the hook (null for none); one hook at a time.
void SetCameraGoneHook(CameraGoneHook hook);
// Called by the camera's destructor.
void NotifyCameraGone(Camera* camera);
