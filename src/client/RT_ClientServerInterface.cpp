#include "client/RT_ClientServerInterface.h"

#include "client/ClientApi.h"

const GUID IID_IClient = {0x4C11EF71, 0x6297, 0x4E2B, {0x90, 0xD1, 0x7F, 0x5F, 0x1A, 0x9E, 0x2A, 0xDE}};

namespace RT_ClientServerInterface {

IClient* ClientObject = nullptr;

void SetClient(IClient* Client) { ClientObject = Client; }

IClientRef GetClient() { return IClientRef::Share(ClientObject); }

void InitializeClientServerInterface() {
    ClientApi::BindClientApi();
    // The local reference goes when it leaves scope; the host keeps the object alive.
    IClientRef client;
    ClientApi::GetClientInterface(client);
    SetClient(client.get());
}

}  // namespace RT_ClientServerInterface
