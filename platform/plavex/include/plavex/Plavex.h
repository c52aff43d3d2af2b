// The image framework: every interface and function.
#pragma once
#include "plavex/PlavexDefs.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"
#include "plavex/IPlavexDataSource.h"
#include "plavex/IPlavexDataDestination.h"
#include "plavex/IPlavexTile.h"
#include "plavex/IPlavexTileGrid.h"
#include "plavex/IPlavexImage.h"
#include "plavex/IPlavexFilter.h"
#include "plavex/IPlavexFilterContainer.h"
#include "plavex/IPlavexManager.h"
#include "plavex/PlavexGraph.h"
