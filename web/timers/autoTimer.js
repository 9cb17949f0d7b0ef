import { createApp } from 'vue';
import AutoTimer from './AutoTimer.vue';

createApp(AutoTimer).mount('#app');
