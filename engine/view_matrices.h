// View matrices: the per-draw matrix records of the 3D pipeline.
//
// So far only the entry point the view code calls: it queues nothing yet; the
// 3D pipeline fills and queues the records.
#pragma once

void ovEngineHardwareDownloadMatrices();
