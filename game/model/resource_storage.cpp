/*
 * Defines the shared store pointers, which stay null until assigned, so check before early use.
 */
#include "game/model/resource_storage.h"

CResourceStorage<CGeometry>* geometryResource = nullptr;
CResourceStorage<CTexture>* textureResource = nullptr;
CResourceStorage<CObjectDescription>* descriptionResource = nullptr;
CResourceStorage<CPhysCollide>* physCollideResource = nullptr;
