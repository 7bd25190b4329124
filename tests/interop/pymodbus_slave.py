#!/usr/bin/python3
"""Independent Modbus slave for interop tests: pymodbus serving RTU or ASCII on a serial device, or
Modbus TCP or RTU over TCP on a loopback port.

Usage: pymodbus_slave.py DEVICE rtu|ascii
       pymodbus_slave.py PORT tcp|rtu-over-tcp      (listens on 127.0.0.1:PORT)
Slave ID 1. Coils/discrete inputs/holding/input registers 0..99 start with known patterns:
coil k = k % 3 == 0, discrete input k = k % 2 == 1, holding k = 1000 + k, input k = 2000 + 3k.
Identity (43/14, and 17 from it): vendor "Pymodbus", product code "PM", revision "3.0",
product name "Interop slave".
"""
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.device import ModbusDeviceIdentification
from pymodbus.server import StartSerialServer, StartTcpServer
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer, ModbusSocketFramer


def main():
    device, mode = sys.argv[1], sys.argv[2]
    logging.basicConfig(level=logging.WARNING)
    # pymodbus data blocks are addressed from 1 internally for zero-based requests: start at 0
    # and pad by one so that protocol address k holds value[k].
    size = 100
    store = ModbusSlaveContext(
        co=ModbusSequentialDataBlock(0, [0] + [int(k % 3 == 0) for k in range(size)]),
        di=ModbusSequentialDataBlock(0, [0] + [int(k % 2 == 1) for k in range(size)]),
        hr=ModbusSequentialDataBlock(0, [0] + [1000 + k for k in range(size)]),
        ir=ModbusSequentialDataBlock(0, [0] + [2000 + 3 * k for k in range(size)]),
        zero_mode=False)
    context = ModbusServerContext(slaves={1: store}, single=False)
    identity = ModbusDeviceIdentification(info_name={
        "VendorName": "Pymodbus", "ProductCode": "PM", "MajorMinorRevision": "3.0",
        "ProductName": "Interop slave"})
    if mode in ("tcp", "rtu-over-tcp"):
        framer = ModbusSocketFramer if mode == "tcp" else ModbusRtuFramer
        print("serving", flush=True)
        StartTcpServer(context=context, identity=identity, framer=framer,
                       address=("127.0.0.1", int(device)))
        return
    framer = ModbusRtuFramer if mode == "rtu" else ModbusAsciiFramer
    print("serving", flush=True)
    StartSerialServer(context=context, identity=identity, framer=framer, port=device, baudrate=9600,
                      timeout=0.05)


if __name__ == "__main__":
    main()
