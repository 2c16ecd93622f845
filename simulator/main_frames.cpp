#include "simulator/main_frames.h"

#include <stdexcept>

#include "messages/data_source_registry.h"
#include "simulator/simulator_choice_value_frame.h"
#include "simulator/simulator_slider_value_frame.h"

namespace tidewell {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;
using W = TMainFrameWidget;

}  // namespace

const std::vector<TMainFrameRow>& MainFrameRows() {
  // Built on first use (not in a static initialiser); the table itself is plain data.
  static const std::vector<TMainFrameRow> rows = {
      // Heading and compass
      {"DataSourceTrueHeading", "True heading", W::Slider, DT_Angle, "°", 0, 360 * kDeg, "0", "", ""},
      {"DataSourceCompassHeading", "Compass heading", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      {"DataSourceDeviation", "Deviation", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      {"DataSourceVariation", "Variation", W::Value, DT_Angle, "°", 0, 0, "7,1", "", ""},
      {"DataSourceVariationDate", "Variation date", W::Value, DT_Date, "", 0, 0, "", "", ""},
      // Speed and course
      {"DataSourceSOW", "SOW", W::Value, DT_VesselSpeed, "kn", 0, 0, "0", "", ""},
      {"DataSourceSOG", "SOG", W::Value, DT_VesselSpeed, "kn", 0, 0, "0", "", ""},
      {"DataSourceCOG", "COG", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      {"DataSourceROT", "ROT", W::Value, DT_RateOfTurn, "", 0, 0, "0", "", ""},
      {"DataSourceRudder", "Rudder", W::Slider, DT_Angle, "°", -45 * kDeg, 45 * kDeg, "0", "", ""},
      {"DataSourceYaw", "Yaw", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      // Current and wind
      {"DataSourceCurrentDirection", "Current direction", W::Slider, DT_Angle, "°", 0, 360 * kDeg, "0", "", ""},
      {"DataSourceCurrentSpeed", "Current speed", W::Slider, DT_VesselSpeed, "kn", 0, 5.144444, "0", "", ""},
      {"DataSourceWindSpeed", "Wind speed", W::Slider, DT_WindSpeed, "m/s", 0, 50, "5", "", ""},
      {"DataSourceWindDirection", "Wind direction", W::Slider, DT_Angle, "°", 0, 360 * kDeg, "0", "", ""},
      {"DataSourceAWS", "AWS", W::Value, DT_WindSpeed, "m/s", 0, 0, "0", "", ""},
      {"DataSourceAWA", "AWA", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      // Position
      {"DataSourceLatitude", "Latitude", W::Value, DT_Latitude, "", 0, 0, "60,5", "", ""},
      {"DataSourceLongitude", "Longitude", W::Value, DT_Longitude, "", 0, 0, "24,9", "", ""},
      {"DataSourceLatitudeDelta", "Latitude delta", W::Value, DT_Number, "", 0, 0, "0", "", ""},
      {"DataSourceLongitudeDelta", "Longitude delta", W::Value, DT_Number, "", 0, 0, "0", "", ""},
      {"DataSourceLatLonTimeDelta", "Lat/Lon time delta", W::Value, DT_Number, "", 0, 0, "0", "", ""},
      {"DataSourceAltitude", "Altitude", W::Value, DT_Distance, "m", 0, 0, "0", "", ""},
      {"DataSourceDepth", "Depth", W::Slider, DT_Depth, "m", 0, 120, "10", "", ""},
      {"DataSourceWPLatitude", "WP latitude", W::Value, DT_Latitude, "", 0, 0, "60,6", "", ""},
      {"DataSourceWPLongitude", "WP longitude", W::Value, DT_Longitude, "", 0, 0, "25", "", ""},
      // GNSS
      {"DataSourceGPSSystemType", "GNSS type", W::DropDown, DT_Number, "", 0, 0, "0",
       "0=GPS;1=GLONASS;2=GPS+GLONASS;3=GPS+SBAS/WAAS;4=GPS+SBAS/WAAS+GLONASS;5=Chayka;6=integrated;7=surveyed;"
       "8=Galileo", "TabSheetGPS"},
      {"DataSourceGNSSMethod", "GNSS method", W::DropDown, DT_Number, "", 0, 0, "1",
       "0=no GNSS;1=GNSS fix;2=DGNSS fix;3=Precise GNSS;4=RTK Fixed Integer;5=RTK float;6=Estimated (DR) mode;"
       "7=Manual Input;8=Simulate mode", "TabSheetGPS"},
      {"DataSourceNumberOfSatellites", "Satellites", W::Value, DT_Number, "", 0, 0, "8", "", "TabSheetGPS"},
      {"DataSourceGPSHDOP", "HDOP", W::Value, DT_Number, "", 0, 0, "1,2", "", "TabSheetGPS"},
      {"DataSourceGPSPDOP", "PDOP", W::Value, DT_Number, "", 0, 0, "1,5", "", "TabSheetGPS"},
      {"DataSourceGPSVDOP", "VDOP", W::Value, DT_Number, "", 0, 0, "1,1", "", "TabSheetGPS"},
      {"DataSourceGPSTDOP", "TDOP", W::Value, DT_Number, "", 0, 0, "1", "", "TabSheetGPS"},
      {"DataSourceGPSGDOP", "GDOP", W::Value, DT_Number, "", 0, 0, "1,8", "", "TabSheetGPS"},
      // Attitude
      {"DataSourceHeave", "Heave", W::Slider, DT_Distance, "m", -5, 5, "0", "", "TabSheetBoat"},
      {"DataSourcePitch", "Pitch", W::Slider, DT_Angle, "°", -45 * kDeg, 45 * kDeg, "0", "", "TabSheetBoat"},
      {"DataSourceRoll", "Roll", W::Slider, DT_Angle, "°", -45 * kDeg, 45 * kDeg, "0", "", "TabSheetBoat"},
      // Environment
      {"DataSourceWaterTemperature", "Water temperature", W::Slider, DT_Temperature, "°C", 263.15, 313.15, "12,5", "", "TabSheetEnvironmental"},
      {"DataSourceOutsideTemperature", "Outside temperature", W::Slider, DT_Temperature, "°C", 233.15, 333.15, "18",
       "", "TabSheetEnvironmental"},
      {"DataSourceAtmosphericPressure", "Atmospheric pressure", W::Slider, DT_AtmosphericPressure, "mBar", 90000,
       110000, "1013", "", "TabSheetEnvironmental"},
      {"DataSourceOutsideHumidity", "Outside humidity", W::Slider, DT_Humidity, "%", 0, 100, "60", "", "TabSheetEnvironmental"},
      {"DataSourceCabinTemperature", "Cabin temperature", W::Slider, DT_Temperature, "°C", 263.15, 313.15, "21", "", "TabSheetEnvironmental"},
      {"DataSourceCabinSetTemperature", "Cabin set temperature", W::Slider, DT_Temperature, "°C", 263.15, 313.15,
       "22", "", "TabSheetEnvironmental"},
      {"DataSourceExtTemperature1Source", "Ext. temp. 1 source", W::DropDown, DT_Number, "", 0, 0, "6",
       "6=Heating system;7=Dew point;8=Apparent wind chill;9=Theoretical wind chill;10=Heat index;11=Freezer;"
       "12=Exhaust gas", "TabSheetEnvironmental"},
      {"DataSourceExtTemperature1", "Ext. temperature 1", W::Slider, DT_Temperature, "°C", 233.15, 573.15, "45", "", "TabSheetEnvironmental"},
      {"DataSourceExtTemperature2Source", "Ext. temp. 2 source", W::DropDown, DT_Number, "", 0, 0, "11",
       "6=Heating system;7=Dew point;8=Apparent wind chill;9=Theoretical wind chill;10=Heat index;11=Freezer;"
       "12=Exhaust gas", "TabSheetEnvironmental"},
      {"DataSourceExtTemperature2", "Ext. temperature 2", W::Slider, DT_Temperature, "°C", 233.15, 573.15, "-18", "", "TabSheetEnvironmental"},
      // Trim tabs
      {"DataSourcePortTrimTab", "Port trim tab", W::Slider, DT_Percentage, "%", 0, 100, "0", "", "TabSheetBoat"},
      {"DataSourceStbdTrimTab", "Stbd trim tab", W::Slider, DT_Percentage, "%", 0, 100, "0", "", "TabSheetBoat"},
      // Thruster
      {"DataSourceThruster1Instance", "Thruster instance", W::Value, DT_Number, "", 0, 0, "0", "", "TabSheetThruster"},
      {"DataSourceThruster1DirectionControl", "Thruster direction", W::DropDown, DT_Number, "", 0, 0, "0",
       "0=Off;1=Ready;2=To port;3=To starboard", "TabSheetThruster"},
      {"DataSourceThruster1PowerEnable", "Thruster power", W::CheckBox, DT_Number, "", 0, 0, "0", "", "TabSheetThruster"},
      {"DataSourceThruster1Speed", "Thruster speed", W::Slider, DT_Percentage, "%", 0, 100, "0", "", "TabSheetThruster"},
      {"DataSourceThruster1Type", "Thruster type", W::DropDown, DT_Number, "", 0, 0, "1", "0=12 VDC;1=24 VDC;2=48 VDC;3=24 VAC;4=Hydraulic", "TabSheetThruster"},
      {"DataSourceThruster1Power", "Thruster power rating", W::Value, DT_EnginePower, "kW", 0, 0, "6", "", "TabSheetThruster"},
      {"DataSourceThruster1MaxSpeed", "Thruster max. speed", W::Value, DT_RPM, "RPM", 0, 0, "3000", "", "TabSheetThruster"},
      {"DataSourceThruster1Current", "Thruster current", W::Value, DT_ElectricCurrent, "A", 0, 0, "0", "", "TabSheetThruster"},
      {"DataSourceThruster1Temperature", "Thruster temperature", W::Value, DT_Temperature, "°C", 0, 0, "20", "", "TabSheetThruster"},
      {"DataSourceThruster1RunTime", "Thruster run time", W::Value, DT_Time, "", 0, 0, "0", "", "TabSheetThruster"},
      // Windlass
      {"DataSourceWindlass1Instance", "Windlass instance", W::Value, DT_Number, "", 0, 0, "0", "", "TabSheetWindlass"},
      {"DataSourceWindlass1Run", "Windlass run", W::DropDown, DT_Number, "", 0, 0, "0", "0=Stop;1=Down;2=Up", "TabSheetWindlass"},
      {"DataSourceWindlass1RodeCount", "Rode", W::Slider, DT_Distance, "m", 0, 200, "0", "", "TabSheetWindlass"},
  };
  return rows;
}

std::string MainFrameLinkID(const char* Component) {
  std::string s(Component);
  constexpr std::string_view prefix = "DataSource";
  if (s.rfind(prefix, 0) == 0) s.erase(0, prefix.size());
  return s;
}

TMainFrames::TMainFrames() {
  for (const TMainFrameRow& r : MainFrameRows()) {
    std::unique_ptr<TFrameSimulatorValue> f;
    switch (r.Widget) {
      case W::Slider: {
        auto s = std::make_unique<TFrameSimulatorSliderValue>();
        if (r.Min != r.Max) {
          s->SetSliderMin(r.Min);
          s->SetSliderMax(r.Max);
        }
        f = std::move(s);
        break;
      }
      case W::DropDown: {
        auto d = std::make_unique<TFrameSimulatorDropDownValue>();
        d->SetChoices(r.Choices);
        f = std::move(d);
        break;
      }
      case W::CheckBox:
        f = std::make_unique<TFrameSimulatorCheckBoxValue>();
        break;
      case W::Value:
        f = std::make_unique<TFrameSimulatorValue>();
        break;
    }
    const std::string link = MainFrameLinkID(r.Component);
    f->SetCaption(r.Caption);
    f->SetItem(link);
    f->SetIniSection("Controls");
    f->SetDataType(r.DataType);
    if (*r.Unit) f->ViewProperties().SetValueUnit(r.Unit);
    if (*r.Start) f->SetValueAsText(r.Start);
    DataSourceForValueFrame(f.get());
    FOrdered.emplace_back(link, f.get());
    FFrames.emplace(link, std::move(f));
  }
}

TFrameSimulatorValue* TMainFrames::Find(std::string_view LinkID) const {
  auto it = FFrames.find(LinkID);
  return it == FFrames.end() ? nullptr : it->second.get();
}

TFrameSimulatorValue& TMainFrames::operator[](std::string_view LinkID) const {
  TFrameSimulatorValue* f = Find(LinkID);
  if (!f) throw std::out_of_range("No frame " + std::string(LinkID));
  return *f;
}

}  // namespace tidewell
