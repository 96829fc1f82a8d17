// Toolkit headers that almost every translation unit includes.
#pragma once
#ifdef __cplusplus
#include <wx/wx.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/variant.h>
#include <wx/xml/xml.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/listctrl.h>
#include <wx/socket.h>
#include <wx/timer.h>
#include <cstdint>
#include <string>
#include <vector>
#endif
